// The two forms of a report, and the messages of a file not read whole.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "tool/infoseq/infoseq.h"

namespace {

// printf() onto the end of out. Every text formatted here is short but a name, which goes
// through the escapes below instead.
[[gnu::format(printf, 2, 3)]] void appendf(std::string& out, const char* format, ...) {
    char buf[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // vsnprintf() returns the length the whole text would have, not what it stored, so a longer
    // text is cut to the 255 bytes that buf holds before its null. A negative result, an error,
    // adds nothing.
    if (n > 0)
        out.append(buf, (size_t)n < sizeof buf ? (size_t)n : sizeof buf - 1);
}

// The length in bytes of the valid UTF-8 sequence at text[i], or 0 when none starts there:
// no overlong form, no surrogate, nothing above U+10FFFF.
size_t utf8length(const std::string& text, size_t i) {
    // The caller passes i < text.size(): p[0] is read before left is looked at.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data()) + i;
    const size_t left = text.size() - i;
    const uint8_t c = p[0];
    if (c < 0x80)
        return 1;
    size_t n = 0;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    // Bytes 80 to BF only continue a sequence, and C0 and C1 could begin only overlong forms of
    // ASCII, so the first lead byte taken is C2. The bytes left out end in the 0 below.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // The second byte alone tells the bad forms: after E0, one below A0 would be overlong;
        // after ED, one above 9F would make a surrogate.
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // After F0, a second byte below 90 would be overlong; after F4, one above 8F would pass
        // U+10FFFF.
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // left is tested first, so that a sequence cut off by the end of the text is refused before
    // p[1] is read. The loop below relies on the same test for its bytes.
    if (left < n || p[1] < low || p[1] > high)
        return 0;
    for (size_t k = 2; k < n; k++) {
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    }
    return n;
}

// A JSON string: UTF-8 as it stands, and each byte that is not part of a valid sequence as
// \udcXX, XX the byte, the form that Python's "surrogateescape" reads back to the byte.
void jsonstring(std::string& out, const std::string& text) {
    out += '"';
    // The loop has no step of its own: each branch moves i on, by n for a whole sequence and by 1
    // for the rest.
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = (uint8_t)text[i];
        size_t n = utf8length(text, i);
        if (n == 0) {
            appendf(out, "\\udc%02x", c);
            i++;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
            i++;
        } else if (c == '\n') {
            out += "\\n";
            i++;
        } else if (c == '\t') {
            out += "\\t";
            i++;
        } else if (c == '\r') {
            out += "\\r";
            i++;
        } else if (c < 0x20) {
            // JSON allows no bare control character below 0x20. 0x7F is allowed, and goes out as
            // it stands in the branch below.
            appendf(out, "\\u%04x", c);
            i++;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    out += '"';
}

// A name in the text form: in quotes, with \" and \\, and \xNN for a control character
// and for each byte that is not part of a valid UTF-8 sequence.
void textstring(std::string& out, const std::string& text) {
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = (uint8_t)text[i];
        size_t n = utf8length(text, i);
        // A line feed becomes \x0A here, so a name cannot break the line of the report it stands
        // in.
        if (n == 0 || c < 0x20 || c == 0x7F) {
            appendf(out, "\\x%02X", c);
            i++;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
            i++;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    out += '"';
}

// 38,880: a count with its thousands marked.
std::string grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); i++) {
        // A comma goes before a digit when the digits from it to the end are a multiple of three:
        // in 38880 that is i = 2, with 5 - 2 = 3 left. Without i > 0, 123456 would begin with a
        // comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// Microseconds as seconds with six decimals, which says them exactly.
void seconds6(std::string& out, uint64_t micros) {
    appendf(out, "%" PRIu64 ".%06" PRIu64, micros / 1000000, micros % 1000000);
}

// Microseconds as seconds rounded to milliseconds: 202.500.
void seconds3(std::string& out, uint64_t micros) {
    // Rounded before it is split, so that a carry reaches the seconds: 1,999,600 gives 1999 + 1 =
    // 2000 ms, printed as 2.000 and not as 1.1000.
    uint64_t ms = micros / 1000 + (micros % 1000 >= 500);
    appendf(out, "%" PRIu64 ".%03" PRIu64, ms / 1000, ms % 1000);
}

// Microseconds as a clock, rounded to hundredths: 3:22.50, 1:02:03.45.
void clocktime(std::string& out, uint64_t micros) {
    // Rounded first here too: 59,996,000 gives 5999 + 1 = 6000 hundredths, which is 1:00.00 and
    // not 0:60.00.
    uint64_t cs = micros / 10000 + (micros % 10000 >= 5000);
    // s, m and h are each the whole time in that unit; the remainders are taken when they are
    // printed.
    uint64_t s = cs / 100, m = s / 60, h = m / 60;
    if (h > 0)
        appendf(out, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64 ".%02" PRIu64, h, m % 60, s % 60,
                cs % 100);
    else
        appendf(out, "%" PRIu64 ":%02" PRIu64 ".%02" PRIu64, m, s % 60, cs % 100);
}

// Beats per minute of a tempo in microseconds per quarter note, in thousandths, rounded;
// 0 for a tempo of 0, which has none.
uint64_t millibpm(int64_t tempo) {
    if (tempo <= 0)
        return 0;
    // A minute is 60,000,000 microseconds, times 1000 for thousandths; half the divisor is added
    // so that the division rounds. A tempo of 500,000 gives 120000, and 450,000 gives 133333.
    return (60000000000ULL + (uint64_t)tempo / 2) / (uint64_t)tempo;
}

// In JSON with three decimals, null for a tempo of 0.
void jsonbpm(std::string& out, int64_t tempo) {
    if (tempo <= 0) {
        out += "null";
        return;
    }
    uint64_t m = millibpm(tempo);
    appendf(out, "%" PRIu64 ".%03" PRIu64, m / 1000, m % 1000);
}

// In the text form to two decimals, without trailing zeros: 120, 96.5, 133.33; - for 0.
void textbpm(std::string& out, int64_t tempo) {
    if (tempo <= 0) {
        out += "-";
        return;
    }
    // Thousandths rounded to hundredths: 133333 gives 13333, printed as 133.33. 96500 gives 9650,
    // whose last digit is 0, so the second branch prints 96.5.
    uint64_t c = (millibpm(tempo) + 5) / 10;
    if (c % 100 == 0)
        appendf(out, "%" PRIu64, c / 100);
    else if (c % 10 == 0)
        appendf(out, "%" PRIu64 ".%" PRIu64, c / 100, c % 100 / 10);
    else
        appendf(out, "%" PRIu64 ".%02" PRIu64, c / 100, c % 100);
}

// The value packs the upper number above bit 16 and the lower one in the low 16 bits, the lower as
// it is printed and not as a power of two: 0x60008 is 6/8.
std::string timesigname(int64_t value) {
    return std::to_string(value >> 16) + "/" + std::to_string(value & 0xFFFF);
}

// Bit 0 of the value is set for minor, and the bits above it index the tables, which run from
// seven flats to seven sharps with none at 7. So 14 is C major and 15 is A minor. The index must
// lie in 0 to 14, as nothing here checks it.
std::string keyname(int64_t value) {
    static const char* const major[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                          "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
    static const char* const minor[15] = {"Ab", "Eb", "Bb", "F",  "C",  "G",  "D", "A",
                                          "E",  "B",  "F#", "C#", "G#", "D#", "A#"};
    int sharps = (int)(value >> 1);
    return value & 1 ? std::string(minor[sharps]) + " minor"
                     : std::string(major[sharps]) + " major";
}

// The frames per second of an SMPTE division, 29.97 for the high byte of minus 29.
void framerate(std::string& out, int division) {
    // The high byte is the negative of the rate in two's complement: for 29 it is E3, or 227, and
    // 256 - 227 = 29. The mask drops the sign bits that the shift brings down from a negative int.
    int frames = 256 - (division >> 8 & 0xFF);
    if (frames == 29)
        out += "29.97";
    else
        appendf(out, "%d", frames);
}

// The place in this table is the bit number in Facts::resets, so the order must follow those bits.
// Both forms of the report use it.
const char* const RESETNAMES[3] = {"GM", "GS", "XG"};

// The programs are a set of bits, one for each program number, so this counts different programs
// and not program changes.
int programcount(const ChannelFacts& c) {
    int n = 0;
    for (uint64_t word : c.programs)
        n += __builtin_popcountll(word);
    return n;
}

// The upper bits of the number choose the 64-bit word and the low six the bit in it: program 70 is
// bit 6 of word 1. The program must lie in 0 to 255, the range that the callers loop over.
bool hasprogram(const ChannelFacts& c, int program) {
    return (c.programs[program >> 6] >> (program & 63) & 1) != 0;
}

// A program's General MIDI name, "program N" for a byte above 127, which has none.
std::string programtext(int program) {
    const char* name = gmprogramname(program);
    return name != nullptr ? name : "program " + std::to_string(program);
}

// "N thing" or "N things".
std::string counted(uint64_t n, const char* one, const char* many) {
    return grouped(n) + " " + (n == 1 ? one : many);
}

// A Setting's start and changes in the text form, kind naming it ("time", "key").
void textsetting(std::string& out, const Setting& s, const char* kind, const char* none,
                 std::string (*name)(int64_t)) {
    if (s.first == Setting::NONE)
        out += none;
    else
        out += std::string(kind) + " " + name(s.first);
    if (s.changes > 0)
        out += ", " + counted(s.changes, "change", "changes");
}

// The names that are not empty, at most SHOWN of them; false when there are none.
bool textnames(std::string& out, const char* label, const std::vector<std::string>& names,
               uint64_t count) {
    static const uint64_t SHOWN = 8;
    uint64_t shown = 0, empty = 0;
    for (const std::string& name : names) {
        if (name.empty()) {
            empty++;
        } else if (shown < SHOWN) {
            // The label goes out with the first name shown, so when every name is empty out is
            // left as it was, and the caller can drop the part.
            out += shown++ == 0 ? label : ", ";
            textstring(out, name);
        }
    }
    // Those past the list are not known to be empty.
    uint64_t more = count - empty - shown;
    // With a count of 12, of which ten are in names and one of those is empty, eight are shown and
    // 12 - 1 - 8 = 3 more are told of.
    if (shown > 0 && more > 0)
        out += ", and " + grouped(more) + " more";
    return shown > 0;
}

void textline(std::string& out, const Facts& f) {
    out += f.name + ": format " + std::to_string(f.format) + ", " +
           counted(f.found, "track", "tracks");
    // The number that the header declares is given only where it differs from the tracks found.
    if (f.found != (uint32_t)f.declared)
        out += " (" + grouped((uint64_t)f.declared) + " declared)";
    out += ", ";
    // The sign tells the two kinds of division apart: a negative one is SMPTE, with the frame rate
    // in the high byte and the ticks per frame in the low one.
    if (f.division >= 0) {
        out += grouped((uint64_t)f.division) + " ticks per quarter";
    } else {
        framerate(out, f.division);
        appendf(out, " frames per second, %d ticks per frame", f.division & 0xFF);
    }
    // The tracks of a format 2 file are sequences of their own, not parts played together, so one
    // length cannot stand for the file; texttracks() gives the length of each.
    out += f.format == 2 ? ", longest " : ", ";
    if (f.timed) {
        clocktime(out, f.micros);
        out += " (";
        seconds3(out, f.micros);
        out += " s, " + counted(f.ticks, "tick", "ticks") + ")";
    } else {
        out += counted(f.ticks, "tick", "ticks");
    }
    out += "\n";
}

void texttracks(std::string& out, const Facts& f) {
    static const size_t SHOWN = 8;
    if (f.format != 2 || f.tracktimes.empty())
        return;
    out += " ";
    for (size_t i = 0; i < f.tracktimes.size() && i < SHOWN; i++) {
        const TrackTime& t = f.tracktimes[i];
        // The space before "track" joins the one written before the loop to make the indent of
        // two, and after that follows each comma.
        appendf(out, "%s track %" PRIu32 " ", i == 0 ? "" : ",", t.track);
        if (f.timed)
            clocktime(out, t.micros);
        else
            out += counted(t.ticks, "tick", "ticks");
    }
    // tracktimes may hold only some of the tracks, with the rest counted in moretracktimes. With
    // 20 in all, eight are listed and "and 12 more" follows.
    uint64_t all = f.tracktimes.size() + f.moretracktimes;
    if (all > SHOWN)
        out += ", and " + grouped(all - SHOWN) + " more";
    out += "\n";
}

void textnotes(std::string& out, const Facts& f) {
    if (f.notes == 0) {
        out += "  no notes\n";
        return;
    }
    int used = 0;
    for (const ChannelFacts& c : f.channels)
        used += c.notes > 0;
    out += "  " + counted(f.notes, "note", "notes") + " on " +
           counted((uint64_t)used, "channel", "channels") + ":";
    const char* sep = " ";
    for (int ch = 0; ch < 16; ch++) {
        const ChannelFacts& c = f.channels[ch];
        if (c.notes == 0)
            continue;
        appendf(out, "%s%d ", sep, ch + 1);
        sep = ", ";
        // Index 9 is channel 10, the percussion channel of General MIDI, where a program number
        // does not name a melodic instrument.
        if (ch == 9) {
            out += "drums";
        } else {
            // The lowest program, and the second or how many more there are.
            const int count = programcount(c);
            // The loop ends at the second program found, and names that one only if there are just
            // two. With three, the lowest is named and "+ 2 more" is added after the loop.
            int shown = 0;
            for (int p = 0; p < 256 && shown < 2; p++) {
                if (!hasprogram(c, p))
                    continue;
                if (shown++ == 0)
                    out += programtext(p);
                else if (count == 2)
                    out += " + " + programtext(p);
            }
            if (count > 2)
                out += " + " + grouped((uint64_t)count - 1) + " more";
        }
        out += " (" + grouped(c.notes) + ")";
    }
    out += "\n  most notes at once " + std::to_string(f.polyphony);
    if (f.timed) {
        out += "; first note at ";
        seconds3(out, f.firstnote);
        out += " s, last ends at ";
        seconds3(out, f.lastend);
        out += " s";
    }
    out += "\n";
}

// The parts are gathered before anything is written, so that a file with none of them gets no
// empty line and the separators fall only between parts.
void textmisc(std::string& out, const Facts& f) {
    std::vector<std::string> parts;
    std::string s;
    if (textnames(s, "names: ", f.tracknames, f.tracknamecount))
        parts.push_back(s);
    // push_back() copied s, which still holds the track names; left in place, they would come
    // again before the instruments.
    s.clear();
    if (textnames(s, "instruments: ", f.instruments, f.instrumentcount))
        parts.push_back(s);
    if (f.lyrics > 0)
        parts.push_back(counted(f.lyrics, "lyric event", "lyric events"));
    if (f.texts > 0)
        parts.push_back(counted(f.texts, "text event", "text events"));
    if (f.markers > 0)
        parts.push_back(counted(f.markers, "marker", "markers"));
    if (f.cues > 0)
        parts.push_back(counted(f.cues, "cue point", "cue points"));
    if (f.sysex > 0) {
        s = grouped(f.sysex) + " sysex";
        // The separator opens the bracket at the first reset and is a comma after that. Resets of
        // 5, bits 0 and 2, give "(GM reset, XG reset)".
        const char* sep = " (";
        for (int r = 0; r < 3; r++) {
            if (f.resets & 1 << r) {
                s += sep + std::string(RESETNAMES[r]) + " reset";
                sep = ", ";
            }
        }
        if (f.resets != 0)
            s += ")";
        parts.push_back(s);
    }
    if (parts.empty())
        return;
    out += " ";
    for (size_t i = 0; i < parts.size(); i++)
        out += (i == 0 ? " " : "; ") + parts[i];
    out += "\n";
}

void textwarnings(std::string& out, const Facts& f) {
    if (f.warnings.empty())
        return;
    out += "  warnings:";
    for (size_t i = 0; i < f.warnings.size(); i++) {
        out +=
            (i == 0 ? " " : ", ") + f.warnings[i].text + " (" + grouped(f.warnings[i].count) + ")";
    }
    if (f.morewarnings > 0)
        out += ", and " + grouped(f.morewarnings) + " more";
    out += "\n";
}

// What was kept of a damaged file, in mergeseq's words: "3 of 4 tracks whole, track 4 read
// to tick 91520, tracks 5 to 6 missing".
std::string keptline(const Facts& f) {
    std::string s = std::to_string(f.whole) + " of " + std::to_string(f.declared) + " tracks whole";
    for (const Fault& fault : f.faults) {
        // Only a track that was found has a tick it was read to. A fault of no track, or of one
        // past those found, is told by faultline() alone.
        if (fault.track >= 1 && (uint32_t)fault.track <= f.found)
            s += ", track " + std::to_string(fault.track) + " read to tick " +
                 std::to_string(fault.ticks);
    }
    // Three tracks found of 4 declared give "track 4 missing", and 4 of 6 give "tracks 5 to 6
    // missing". With as many found as declared, or more, neither branch adds anything.
    if (f.found + 1 == (uint32_t)f.declared)
        s += ", track " + std::to_string(f.declared) + " missing";
    else if (f.found < (uint32_t)f.declared)
        s += ", tracks " + std::to_string(f.found + 1) + " to " + std::to_string(f.declared) +
             " missing";
    return s;
}

// "unexpected end of file in track 4 at byte 48213"; a fault of no track is its text alone.
std::string faultline(const Fault& fault) {
    std::string s = fault.text;
    if (fault.track > 0)
        s += " in track " + std::to_string(fault.track);
    if (fault.pos >= 0 && fault.track > 0)
        s += " at byte " + std::to_string(fault.pos);
    return s;
}

// Padded with zeros to 16 digits, so that fingerprints have one width and can be compared as text.
void hex64(std::string& out, uint64_t value) { appendf(out, "%016" PRIx64, value); }

// A caller may pass a negative field cast to unsigned, as with a size or a position that is not
// known: the value is not looked at when known is false.
void jsonnumberornull(std::string& out, bool known, uint64_t value) {
    if (known)
        out += std::to_string(value);
    else
        out += "null";
}

void jsonseconds(std::string& out, bool known, uint64_t micros) {
    if (known)
        seconds6(out, micros);
    else
        out += "null";
}

// Empty names are kept here, unlike in textnames(), and the list is not cut to eight.
void jsonnames(std::string& out, const std::vector<std::string>& names) {
    out += '[';
    for (size_t i = 0; i < names.size(); i++) {
        if (i > 0)
            out += ", ";
        jsonstring(out, names[i]);
    }
    out += ']';
}

// name() is called only for a setting that is there: NONE is no packed value, and the name
// functions do not test for it.
void jsonsetting(std::string& out, const Setting& s, std::string (*name)(int64_t)) {
    out += "{\"first\": ";
    if (s.first == Setting::NONE) {
        out += "null";
    } else {
        jsonstring(out, name(s.first));
    }
    out += ", \"changes\": " + std::to_string(s.changes) + "}";
}

void jsondivision(std::string& out, int division) {
    if (division >= 0) {
        appendf(out, "{\"ticks_per_quarter\": %d}", division);
        return;
    }
    out += "{\"frames_per_second\": ";
    framerate(out, division);
    appendf(out, ", \"ticks_per_frame\": %d}", division & 0xFF);
}

// A channel without notes is left out, even if it has programs. Channels are numbered from 1 to
// 16, as in the text form.
void jsonchannels(std::string& out, const Facts& f) {
    out += '[';
    const char* sep = "";
    for (int ch = 0; ch < 16; ch++) {
        const ChannelFacts& c = f.channels[ch];
        if (c.notes == 0)
            continue;
        appendf(out, "%s{\"channel\": %d, \"notes\": %" PRIu64 ", \"programs\": [", sep, ch + 1,
                c.notes);
        sep = ", ";
        const char* psep = "";
        for (int p = 0; p < 256; p++) {
            if (!hasprogram(c, p))
                continue;
            appendf(out, "%s{\"program\": %d, \"name\": ", psep, p);
            psep = ", ";
            // On channel 10 the program keeps its number but its name is null, since the General
            // MIDI names are those of the other channels' instruments.
            const char* name = ch == 9 ? nullptr : gmprogramname(p);
            if (name != nullptr)
                jsonstring(out, name);
            else
                out += "null";
            out += '}';
        }
        appendf(out, "], \"pitch\": [%d, %d], \"velocity\": [%d, %d]}", c.lowkey, c.highkey,
                c.lowvelocity, c.highvelocity);
    }
    out += ']';
}

void jsonfaults(std::string& out, const Facts& f) {
    out += '[';
    for (size_t i = 0; i < f.faults.size(); i++) {
        const Fault& fault = f.faults[i];
        out += i == 0 ? "{\"text\": " : ", {\"text\": ";
        jsonstring(out, fault.text);
        out += ", \"track\": ";
        jsonnumberornull(out, fault.track > 0, (uint64_t)fault.track);
        out += ", \"byte\": ";
        jsonnumberornull(out, fault.pos >= 0, (uint64_t)fault.pos);
        out += ", \"ticks\": ";
        // Null, not 0, where the fault has no tick to give: 0 would say that the track was read to
        // its very start.
        jsonnumberornull(out, fault.read, fault.ticks);
        out += '}';
    }
    out += ']';
}

}  // namespace

// Appends to out and does not clear it, so a caller that uses the string again empties it first,
// as report() does. writejson() and writemessages() work the same way.
void writetext(const Facts& f, std::string& out) {
    if (f.status == Facts::UNREADABLE) {
        out += f.name + ": unreadable: " + (f.faults.empty() ? "" : f.faults[0].text) + "\n";
        return;
    }
    textline(out, f);
    texttracks(out, f);
    out += "  tempo ";
    textbpm(out, f.tempo.first);
    out += " bpm";
    if (f.tempo.changes > 0)
        out += ", " + counted(f.tempo.changes, "change", "changes");
    // Format 2 can have a range without a change: each track starts afresh.
    if (f.tempo.low != f.tempo.high) {
        // The tempo is kept as microseconds per quarter note, so the highest is the slowest and is
        // printed first: 400,000 to 600,000 gives (100..150).
        out += " (";
        textbpm(out, f.tempo.high);
        out += "..";
        textbpm(out, f.tempo.low);
        out += ")";
    }
    out += "; ";
    textsetting(out, f.timesig, "time", "no time signature", timesigname);
    out += "; ";
    textsetting(out, f.keysig, "key", "no key signature", keyname);
    out += "\n";
    textnotes(out, f);
    textmisc(out, f);
    textwarnings(out, f);
    // The faults and what was kept are built by the same two functions as the messages of
    // writemessages(), so the wording agrees in both.
    if (f.status == Facts::DAMAGED) {
        out += "  damaged:";
        for (size_t i = 0; i < f.faults.size(); i++)
            out += (i == 0 ? " " : "; ") + faultline(f.faults[i]);
        out += "; " + keptline(f) + "\n";
    }
    out += "  play ";
    hex64(out, f.play);
    out += ", notes ";
    hex64(out, f.noteprint);
    out += "\n";
}

// Writes one object on one line. The keys and their order are the same for every status, with null
// for what is not known, so a key added to one branch below must be added to the other.
void writejson(const Facts& f, std::string& out) {
    const bool read = f.status != Facts::UNREADABLE;
    // Kept apart from read, so that a file whose header was read but whose status is unreadable
    // still gives its format, declared tracks and division.
    const bool header = f.header;
    out += "{\"file\": ";
    jsonstring(out, f.name);
    out += ", \"size\": ";
    jsonnumberornull(out, f.size >= 0, (uint64_t)f.size);
    // Indexed by f.status, so the order must be that of the values of the status in Facts.
    static const char* const STATUS[3] = {"ok", "damaged", "unreadable"};
    out += std::string(", \"status\": \"") + STATUS[f.status] + "\"";
    out += ", \"format\": ";
    jsonnumberornull(out, header, (uint64_t)f.format);
    out += ", \"tracks_declared\": ";
    jsonnumberornull(out, header, (uint64_t)f.declared);
    out += ", \"tracks_found\": ";
    jsonnumberornull(out, read, f.found);
    out += ", \"division\": ";
    if (header)
        jsondivision(out, f.division);
    else
        out += "null";
    out += ", \"duration_ticks\": ";
    jsonnumberornull(out, read, f.ticks);
    out += ", \"duration_seconds\": ";
    jsonseconds(out, read && f.timed, f.micros);
    out += ", \"track_durations\": ";
    // Null for the other formats, but an array, perhaps an empty one, for format 2: a reader can
    // tell "does not apply" from "none".
    if (read && f.format == 2) {
        out += '[';
        for (size_t i = 0; i < f.tracktimes.size(); i++) {
            const TrackTime& t = f.tracktimes[i];
            appendf(out, "%s{\"track\": %" PRIu32 ", \"ticks\": %" PRIu64 ", \"seconds\": ",
                    i == 0 ? "" : ", ", t.track, t.ticks);
            jsonseconds(out, f.timed, t.micros);
            out += '}';
        }
        out += ']';
    } else {
        out += "null";
    }
    if (!read) {
        out +=
            ", \"tempo\": null, \"time_signature\": null, \"key_signature\": null, \"channels\": "
            "null, \"drums\": null, \"notes\": null, \"polyphony\": null, \"first_note\": null, "
            "\"last_note_end\": null, \"track_names\": null, \"instrument_names\": null, "
            "\"lyrics\": null, \"texts\": null, \"markers\": null, \"cues\": null, \"sysex\": "
            "null, \"resets\": null, \"warnings\": null, \"tracks_whole\": null, \"faults\": ";
        jsonfaults(out, f);
        out += ", \"fingerprints\": null}\n";
        return;
    }
    out += ", \"tempo\": {\"first\": ";
    jsonbpm(out, f.tempo.first);
    out += ", \"min\": ";
    // The least beats per minute come from the highest tempo value, so high goes under "min" and
    // low under "max".
    jsonbpm(out, f.tempo.high);
    out += ", \"max\": ";
    jsonbpm(out, f.tempo.low);
    out += ", \"changes\": " + std::to_string(f.tempo.changes) + "}";
    out += ", \"time_signature\": ";
    jsonsetting(out, f.timesig, timesigname);
    out += ", \"key_signature\": ";
    jsonsetting(out, f.keysig, keyname);
    out += ", \"channels\": ";
    jsonchannels(out, f);
    out += ", \"drums\": " + std::to_string(f.channels[9].notes);
    out += ", \"notes\": " + std::to_string(f.notes);
    out += ", \"polyphony\": " + std::to_string(f.polyphony);
    out += ", \"first_note\": ";
    // A first note at 0 seconds is a real answer, so anynote decides between it and null, not the
    // value. The end below has a flag of its own, anyend.
    jsonseconds(out, f.timed && f.anynote, f.firstnote);
    out += ", \"last_note_end\": ";
    jsonseconds(out, f.timed && f.anyend, f.lastend);
    out += ", \"track_names\": ";
    jsonnames(out, f.tracknames);
    out += ", \"instrument_names\": ";
    jsonnames(out, f.instruments);
    appendf(out,
            ", \"lyrics\": %" PRIu64 ", \"texts\": %" PRIu64 ", \"markers\": %" PRIu64
            ", \"cues\": %" PRIu64 ", \"sysex\": %" PRIu64,
            f.lyrics, f.texts, f.markers, f.cues, f.sysex);
    out += ", \"resets\": [";
    const char* sep = "";
    for (int r = 0; r < 3; r++) {
        if (f.resets & 1 << r) {
            out += std::string(sep) + "\"" + RESETNAMES[r] + "\"";
            sep = ", ";
        }
    }
    out += "], \"warnings\": [";
    for (size_t i = 0; i < f.warnings.size(); i++) {
        out += i == 0 ? "{\"text\": " : ", {\"text\": ";
        jsonstring(out, f.warnings[i].text);
        out += ", \"count\": " + std::to_string(f.warnings[i].count) + "}";
    }
    out += "], \"tracks_whole\": " + std::to_string(f.whole) + ", \"faults\": ";
    jsonfaults(out, f);
    // The fingerprints are strings: as numbers, 64 bits would lose their lowest ones in a reader
    // that keeps numbers as doubles, exact only up to 2^53.
    out += ", \"fingerprints\": {\"play\": \"";
    hex64(out, f.play);
    out += "\", \"notes\": \"";
    hex64(out, f.noteprint);
    out += "\"}}\n";
}

// A file read whole adds nothing. An unreadable one gives a single line with its first fault, and
// a damaged one a line for each fault and then what was kept.
void writemessages(const Facts& f, std::string& err) {
    if (f.status == Facts::OK)
        return;
    if (f.status == Facts::UNREADABLE) {
        // An empty name gets no label, as perror() gives none.
        if (!f.name.empty())
            err += f.name + ": ";
        err += (f.faults.empty() ? "" : f.faults[0].text) + "\n";
        return;
    }
    for (const Fault& fault : f.faults)
        err += f.name + ": " + faultline(fault) + "\n";
    err += f.name + ": " + keptline(f) + "\n";
}
