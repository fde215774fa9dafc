/*
 * Parses the option texts into exact values and puts the first refusal into words. checkedit()
 * runs the parsers in a fixed order; each returns null when its text is accepted, or else a reason
 * that is either a fixed string or a message written into the buffer checkedit() lends it. The
 * small readers at the top share a cursor that they move forward, so a caller can go on to test
 * the character that follows. Results go straight into the options while parsing, so these are
 * only meaningful when checkedit() returns true. The functions after it answer questions about the
 * accepted values: track membership, the order of two times, the drop bit of a text type.
 */
#include "tool/editseq/options.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "tool/editseq/wide.h"

namespace {

const uint64_t MAXPART = 999999999;               // the digits before a decimal point: at most nine
const int MAXFRACTION = 9;                        // and after it
const uint64_t MAXTICKS = 999999999999999999ull;  // eighteen digits
const uint64_t MAXMINUTES = 9999999;  // with the seconds below 60, times stay in 64 bits
const uint32_t MAXTRACK = 65535;      // what a header can announce

// Digits at p, at most max as a number: true with value set and p moved past them.
bool parseint(const char*& p, uint64_t max, uint64_t& value) {
    if (*p < '0' || *p > '9')
        return false;
    value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (uint64_t)(*p - '0');
        // Testing after each digit keeps value at or below max before the next multiplication, so
        // even eighteen digits times ten stay within 64 bits. On this failure p stays inside the
        // number, so callers have to give up rather than read on.
        if (value > max)
            return false;
        p++;
    }
    return true;
}

// Digits, and a point with digits after it: 12, 12.5, not .5 or 12.
bool parsedecimal(const char*& p, Decimal& d) {
    uint64_t whole;
    if (!parseint(p, MAXPART, whole))
        return false;
    d.num = whole;
    d.den = 1;
    if (*p != '.')
        return true;
    p++;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        // Nine digits on each side of the point keep num below 10^18 and den at 10^9 at most. 12.5
        // ends as 125 / 10.
        if (++digits > MAXFRACTION)
            return false;
        d.num = d.num * 10 + (uint64_t)(*p - '0');
        d.den *= 10;
        p++;
    }
    return digits > 0;
}

// The whole text as a decimal.
bool decimaltext(const char* text, Decimal& d) {
    const char* p = text;
    return parsedecimal(p, d) && *p == 0;
}

// a compared with b: negative, zero or positive.
int comparedecimal(const Decimal& a, const Decimal& b) {
    // Cross-multiplying compares the fractions without dividing or rounding. The products can pass
    // 10^27, too much for 64 bits, hence Wide.
    Wide x = (Wide)a.num * b.den, y = (Wide)b.num * a.den;
    return x < y ? -1 : x > y ? 1 : 0;
}

const char* const TIMEFORMS =
    "not a time in ticks (1920), bars:beats (5:2.5) or seconds (12.5s, "
    "1:02.5s)";

// text as a time, or the reason it is not one.
const char* parsetime(const char* text, TimeSpec& t) {
    // Only the pointer is kept, so the argument must outlive the TimeSpec.
    t.text = text;
    size_t len = strlen(text);
    const char* colon = strchr(text, ':');
    const char* p = text;
    // The final s is tested before the colon, because 1:02.5s has both and is a time in minutes
    // and seconds, not a bar and beat.
    if (len > 0 && text[len - 1] == 's') {
        t.kind = TimeSpec::SECONDS;
        uint64_t minutes = 0;
        if (colon != nullptr && (!parseint(p, MAXMINUTES, minutes) || *p++ != ':'))
            return TIMEFORMS;
        Decimal s;
        // The decimal must end exactly at the final s, which refuses texts such as 12.5xs.
        if (!parsedecimal(p, s) || p != text + len - 1)
            return TIMEFORMS;
        // Only seconds written after minutes are limited: 90s is accepted, 1:90s is not.
        if (colon != nullptr && s.num >= 60 * s.den)
            return "the seconds after the minutes are 60 or more";
        // The minutes are brought to the denominator of the seconds: 1:02.5s has s = 25 / 10, and
        // 25 + 1 * 60 * 10 gives 625 / 10, that is 62.5 seconds.
        t.seconds.num = s.num + minutes * 60 * s.den;
        t.seconds.den = s.den;
        return nullptr;
    }
    if (colon != nullptr) {
        t.kind = TimeSpec::BARS;
        uint64_t bar;
        // The order of the tests matters, since each one moves p to where the next begins: bar,
        // colon, beat, end of text.
        if (!parseint(p, MAXPART, bar) || *p++ != ':' || !parsedecimal(p, t.beat) || *p != 0)
            return TIMEFORMS;
        if (bar == 0)
            return "bars count from 1";
        // num below den means a beat under 1, such as 0 or 0.5.
        if (t.beat.num < t.beat.den)
            return "beats count from 1";
        t.bar = (uint32_t)bar;
        return nullptr;
    }
    t.kind = TimeSpec::TICKS;
    if (!parseint(p, MAXTICKS, t.ticks) || *p != 0)
        return TIMEFORMS;
    return nullptr;
}

// A list such as 1,3-5 of numbers from 1 to max into ranges; what names one item ("track",
// "channel") in the reasons.
const char* parselist(const char* text, uint32_t max, const char* what,
                      std::vector<std::pair<uint32_t, uint32_t>>& ranges, char* reason,
                      size_t size) {
    auto notalist = [&] {
        snprintf(reason, size, "not a list of %ss such as 1,3-5", what);
        return reason;
    };
    const char* p = text;
    for (;;) {
        uint64_t first, last;
        if (!parseint(p, MAXPART, first))
            return notalist();
        last = first;
        if (*p == '-') {
            p++;
            if (!parseint(p, MAXPART, last) || last < first)
                return notalist();
        }
        // last is never below first here, so testing first for 0 and last against max covers the
        // whole range.
        if (first == 0 || last > max) {
            uint64_t bad = first == 0 ? first : last;
            // A max of 16 is what marks a list of channels; another list with that limit would get
            // the channel wording too.
            if (max == 16)
                snprintf(reason, size, "channel %llu is not 1 to 16", (unsigned long long)bad);
            else if (bad == 0)
                snprintf(reason, size, "%ss count from 1", what);
            else
                snprintf(reason, size, "a file holds at most %u %ss", max, what);
            return reason;
        }
        // Ranges are stored as they are read, overlaps and repeats included, and those before a
        // bad item stay in the vector when the list is refused.
        ranges.push_back({(uint32_t)first, (uint32_t)last});
        if (*p == 0)
            return nullptr;
        // After a comma the loop demands another number, so a trailing comma is refused.
        if (*p++ != ',')
            return notalist();
    }
}

// The channels of a list, bit c for channel c + 1.
const char* parsechannels(const char* text, uint16_t& mask, char* reason, size_t size) {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    const char* why = parselist(text, 16, "channel", ranges, reason, size);
    // The mask is filled even when the list was refused, from the ranges read before the error;
    // the returned reason tells the two cases apart. parselist() has kept the numbers within 1 to
    // 16, so the shift stays within 0 to 15. The list 1,3-5 gives bits 0, 2, 3 and 4, or 0x1D.
    mask = 0;
    for (const auto& r : ranges) {
        for (uint32_t c = r.first; c <= r.second; c++)
            mask = (uint16_t)(mask | 1u << (c - 1));
    }
    return why;
}

// Overwrites only the entries of the channels named and leaves the others as the caller set them,
// so map must come in holding the identity. 2:5,3:4 sets map[1] to 4 and map[2] to 3. Several
// channels may move to the same one, but one channel may not be moved twice.
const char* parsemap(const char* text, int8_t* map, char* reason, size_t size) {
    const char* p = text;
    uint16_t moved = 0;
    for (;;) {
        uint64_t from, to;
        // The last test only looks at the comma or the end without passing it; the end of the loop
        // decides between them.
        if (!parseint(p, MAXPART, from) || *p++ != ':' || !parseint(p, MAXPART, to) ||
            (*p != 0 && *p != ','))
            return "not a list of channel moves such as 2:5,3:4";
        for (uint64_t c : {from, to}) {
            if (c < 1 || c > 16) {
                snprintf(reason, size, "channel %llu is not 1 to 16", (unsigned long long)c);
                return reason;
            }
        }
        if (moved & 1u << (from - 1)) {
            snprintf(reason, size, "channel %llu is moved twice", (unsigned long long)from);
            return reason;
        }
        moved = (uint16_t)(moved | 1u << (from - 1));
        map[from - 1] = (int8_t)(to - 1);
        if (*p == 0)
            return nullptr;
        p++;
    }
}

// An optional sign and digits, at most max either way.
bool parsesigned(const char* text, int max, int& value) {
    const char* p = text;
    int negative = *p == '-';
    if (negative || *p == '+')
        p++;
    uint64_t v;
    if (!parseint(p, (uint64_t)max, v) || *p != 0)
        return false;
    // v is at most max, which is an int, so neither the cast nor the negation can overflow.
    value = negative ? -(int)v : (int)v;
    return true;
}

// The words -drop accepts, in the order its error message lists them. A new kind needs a nonzero
// bit, since parsedrop() takes 0 to mean that no name matched.
const struct {
    const char* name;
    uint32_t bit;
} DROPKINDS[] = {
    {"note", DROPNOTE},
    {"pressure", DROPPRESSURE},
    {"control", DROPCONTROL},
    {"program", DROPPROGRAM},
    {"bend", DROPBEND},
    {"sysex", DROPSYSEX},
    {"system", DROPSYSTEM},
    {"text", DROPTEXT},
    {"copyright", DROPCOPYRIGHT},
    {"trackname", DROPTRACKNAME},
    {"instrument", DROPINSTRUMENT},
    {"lyric", DROPLYRIC},
    {"marker", DROPMARKER},
    {"cuepoint", DROPCUEPOINT},
    {"tempo", DROPTEMPO},
    {"timesig", DROPTIMESIG},
    {"keysig", DROPKEYSIG},
    {"meta", DROPMETA},
};

const char* parsedrop(const char* text, uint32_t& drop, char* reason, size_t size) {
    drop = 0;
    const char* p = text;
    for (;;) {
        size_t len = strcspn(p, ",");
        uint32_t bit = 0;
        for (const auto& k : DROPKINDS) {
            // Comparing the lengths first makes the match exact: neither sys nor systems passes
            // for system. An empty item has length 0 and matches nothing, so an empty text or a
            // stray comma is refused.
            if (strlen(k.name) == len && strncmp(k.name, p, len) == 0)
                bit = k.bit;
        }
        if (bit == 0) {
            std::string kinds;
            for (const auto& k : DROPKINDS)
                kinds += std::string(kinds.empty() ? "" : ", ") + k.name;
            snprintf(reason, size, "'%.*s' is not a kind of event: %s", (int)len, p, kinds.c_str());
            return reason;
        }
        drop |= bit;
        p += len;
        if (*p == 0)
            return nullptr;
        p++;
    }
}

}  // namespace

uint32_t droptext(int type) {
    switch (type) {
        case 2:
            return DROPCOPYRIGHT;
        case 3:
            return DROPTRACKNAME;
        case 4:
            return DROPINSTRUMENT;
        case 5:
            return DROPLYRIC;
        case 6:
            return DROPMARKER;
        case 7:
            return DROPCUEPOINT;
        default:
            return DROPTEXT;
    }
}

// Both ends of a range belong to it. An empty list contains nothing, so a caller has to ask
// given() to tell an option left out from one that excludes the track.
bool TrackList::contains(uint32_t track) const {
    for (const auto& r : ranges_) {
        if (track >= r.first && track <= r.second)
            return true;
    }
    return false;
}

// Looks through all the ranges because they keep the order of the command line; 0 means an empty
// list, as track numbers start at 1.
uint32_t TrackList::highest() const {
    uint32_t high = 0;
    for (const auto& r : ranges_)
        high = r.second > high ? r.second : high;
    return high;
}

// Only a.kind is looked at, so b must be of the same kind. Equal times are not before each other,
// which is how checkedit() comes to refuse a -to equal to -from.
bool timebefore(const TimeSpec& a, const TimeSpec& b) {
    switch (a.kind) {
        case TimeSpec::TICKS:
            return a.ticks < b.ticks;
        case TimeSpec::BARS:
            return a.bar < b.bar || (a.bar == b.bar && comparedecimal(a.beat, b.beat) < 0);
        default:
            return comparedecimal(a.seconds, b.seconds) < 0;
    }
}

bool checkedit(const EditArgs& args, EditOptions& options, std::string& message) {
    // Local to this call: why may point here, so the text is copied into message before returning.
    char reason[320];
    const char* option = nullptr;
    const char* value = nullptr;
    const char* why = nullptr;
    // Each check sets the option, its value and the reason of a refusal.
    auto check = [&](const char* name, const char* text, auto parse) {
        // Once one option is refused the later ones are skipped, so the message names the first
        // bad option in the order below. An option not given leaves its default in place.
        if (why != nullptr || text == nullptr)
            return;
        option = name;
        value = text;
        why = parse(text);
    };
    check("-from", args.from, [&](const char* t) { return parsetime(t, options.from); });
    check("-to", args.to, [&](const char* t) { return parsetime(t, options.to); });
    check("-tracks", args.tracks, [&](const char* t) {
        return parselist(t, MAXTRACK, "track", options.tracks.ranges(), reason, sizeof reason);
    });
    check("-xtracks", args.xtracks, [&](const char* t) {
        return parselist(t, MAXTRACK, "track", options.xtracks.ranges(), reason, sizeof reason);
    });
    uint16_t kept = 0xFFFF, left = 0;
    check("-channels", args.channels,
          [&](const char* t) { return parsechannels(t, kept, reason, sizeof reason); });
    check("-xchannels", args.xchannels,
          [&](const char* t) { return parsechannels(t, left, reason, sizeof reason); });
    check("-map", args.map,
          [&](const char* t) { return parsemap(t, options.map, reason, sizeof reason); });
    check("-transpose", args.transpose, [&](const char* t) -> const char* {
        if (!parsesigned(t, 127, options.transpose))
            return "not a number of semitones from -127 to 127";
        return nullptr;
    });
    check("-velocity", args.velocity, [&](const char* t) -> const char* {
        const char* forms = "not a factor (0.8) or a shift (+10, -10) of velocities";
        // The sign alone chooses the form: +10 is a shift, 10 is a factor of ten.
        if (t[0] == '+' || t[0] == '-') {
            if (!parsesigned(t, 126, options.shift))
                return forms;
            options.velocity = EditOptions::SHIFTVELOCITY;
            return nullptr;
        }
        if (!decimaltext(t, options.scale))
            return forms;
        if (options.scale.num == 0)
            return "not a factor above 0";
        options.velocity = EditOptions::SCALEVELOCITY;
        return nullptr;
    });
    check("-speed", args.speed, [&](const char* t) -> const char* {
        if (!decimaltext(t, options.speed) || options.speed.num == 0)
            return "not a factor above 0";
        return nullptr;
    });
    check("-tempo", args.tempo, [&](const char* t) -> const char* {
        Decimal& bpm = options.bpm;
        const char* range = "not a tempo from 4 to 60000000 beats per minute";
        // At 4 beats per minute a quarter note lasts 15000000 microseconds, which fits the three
        // bytes of a MIDI tempo event; at 3 it would be 20000000, which does not. At the upper
        // limit it lasts one microsecond. Adding num before dividing by twice num rounds to
        // nearest: 70 gives 120000070 / 140, or 857143, for an exact 857142.86.
        if (!decimaltext(t, bpm) || bpm.num < 4 * bpm.den || bpm.num > 60000000 * bpm.den)
            return range;
        // 60000000 microseconds a minute, rounded to the nearest microsecond.
        options.tempo = (uint32_t)((120000000 * bpm.den + bpm.num) / (2 * bpm.num));
        return nullptr;
    });
    check("-drop", args.drop,
          [&](const char* t) { return parsedrop(t, options.drop, reason, sizeof reason); });
    // -to after -from, when the two are of one kind; a missing -from is the start.
    if (why == nullptr && options.to.kind != TimeSpec::NONE) {
        TimeSpec start = options.from;
        if (start.kind == TimeSpec::NONE) {
            start.kind = options.to.kind;
            start.text = nullptr;
            start.bar = 1;
            start.beat = Decimal{1, 1};
        }
        // Times of different kinds pass here unchecked, since their order depends on the tempo,
        // signatures and division of each file.
        if (start.kind == options.to.kind && !timebefore(start, options.to)) {
            option = "-to";
            value = args.to;
            if (start.text != nullptr)
                snprintf(reason, sizeof reason, "not after -from %s", start.text);
            else
                snprintf(reason, sizeof reason, "not after the start");
            why = reason;
        }
    }
    if (why != nullptr) {
        message = std::string("option ") + option + " " + value + ": " + why;
        return false;
    }
    // Exclusion wins over inclusion: -channels 1-4 with -xchannels 2 gives 0x000F & ~0x0002, or
    // 0x000D.
    options.channels = (uint16_t)(kept & ~left);
    // Bit 9 is channel 10, the percussion channel of General MIDI.
    if (args.nodrums)
        options.channels &= (uint16_t) ~(1u << 9);
    // Narrows the channels chosen so far instead of replacing them, so channel 10 stays out if the
    // lists above left it out.
    if (args.drums)
        options.channels &= (uint16_t)(1u << 9);
    options.transposedrums = args.transposedrums != 0;
    options.nochase = args.nochase != 0;
    return true;
}
