// The CSV form of midicsv(5), read as csvmidi reads it: a record per line, its fields
// separated by commas, the record's type in any case. Every event is written in its
// shortest form, a repeated channel status left out after a channel message of the same
// status, as csvmidi writes them; the header's track count is the tracks written.
#include <strings.h>

#include <cstring>

#include "tool/undumpseq/undumpseq.h"

namespace {

// The fields of a record, their strings kept from line to line so that a record of the
// usual size allocates nothing.
class Record {
public:
    void clear() { n_ = 0; }
    std::string& add() {
        if (n_ == s_.size())
            s_.emplace_back();
        std::string& f = s_[n_++];
        f.clear();
        return f;
    }
    size_t size() const { return n_; }
    const std::string& operator[](size_t i) const { return s_[i]; }

private:
    std::vector<std::string> s_;
    size_t n_ = 0;
};

class CsvReader {
public:
    CsvReader(TextLines& lines, SmfBuilder& b) : lines_(lines), b_(b) {}
    void read();

private:
    TextLines& lines_;
    SmfBuilder& b_;
    Record f_;  // the current record's fields, without their blanks
    long track_ = 0;
    long lasttrack_ = 0;
    uint8_t ended_ = 0;  // End_of_file was read
    std::vector<uint8_t> data_;
    LinePrefix prefix_;  // the open track's number and its separator, as its records start

    int quickline();

    int split();
    int64_t number(size_t i, const char* what, int64_t lo, int64_t hi);
    void need(size_t count);
    void bytes(size_t at);
    void text(size_t at);
    void event(uint64_t tick, const std::string& type);
};

// The fields of the line; 0 for a line that holds none, a blank line or a comment.
int CsvReader::split() {
    f_.clear();
    const char* p = lines_.getstart();
    const char* end = lines_.getend();
    while (p < end && (*p == ' ' || *p == '\t'))
        p++;
    if (p == end || *p == '#' || *p == ';')
        return 0;
    for (;;) {
        while (p < end && (*p == ' ' || *p == '\t'))
            p++;
        std::string& field = f_.add();
        if (p < end && *p == '"') {
            // A string keeps its quotes, for text() to read; a doubled quote stays inside.
            field += *p++;
            for (;;) {
                if (p == end)
                    lines_.fail("a string without its closing quote");
                if (*p == '"' && p + 1 < end && p[1] == '"') {
                    field += "\"\"";
                    p += 2;
                } else if (*p == '"') {
                    field += *p++;
                    break;
                } else {
                    field += *p++;
                }
            }
            while (p < end && (*p == ' ' || *p == '\t'))
                p++;
        } else {
            const char* start = p;
            while (p < end && *p != ',')
                p++;
            const char* last = p;
            while (last > start && (last[-1] == ' ' || last[-1] == '\t'))
                last--;
            field.assign(start, last);
        }
        if (p == end)
            return 1;
        if (*p != ',')
            lines_.fail("a field that goes on after its string");
        p++;
    }
}

void CsvReader::need(size_t count) {
    if (f_.size() < count)
        lines_.fail(f_[2] + " with " + std::to_string(f_.size() - 3) + " fields, not " +
                    std::to_string(count - 3));
    if (f_.size() > count)
        lines_.fail(f_[2] + " with a field too many: " + f_[count]);
}

int64_t CsvReader::number(size_t i, const char* what, int64_t lo, int64_t hi) {
    const std::string& s = f_[i];
    size_t at = s.size() > 0 && s[0] == '-' ? 1 : 0;
    if (at == s.size() || s.size() > 19)
        lines_.fail(std::string(what) + " is not a number: " + s);
    int64_t v = 0;
    bool over = false;  // past what 64 bits hold, and so past any range
    for (size_t k = at; k < s.size(); k++) {
        if (s[k] < '0' || s[k] > '9')
            lines_.fail(std::string(what) + " is not a number: " + s);
        if (v > (INT64_MAX - (s[k] - '0')) / 10)
            over = true;
        else
            v = v * 10 + (s[k] - '0');
    }
    if (at)
        v = -v;
    if (over || v < lo || v > hi)
        lines_.fail(std::string(what) + " " + s + " out of range " + std::to_string(lo) + " to " +
                    std::to_string(hi));
    return v;
}

// A length at field at, then that many bytes of 0 to 255.
void CsvReader::bytes(size_t at) {
    if (f_.size() <= at)
        lines_.fail(f_[2] + " without its length");
    int64_t len = number(at, "length", 0, 0x0FFFFFFF);
    if ((int64_t)(f_.size() - at - 1) != len)
        lines_.fail(f_[2] + " of length " + std::to_string(len) + " with " +
                    std::to_string(f_.size() - at - 1) + " bytes");
    data_.clear();
    for (size_t i = at + 1; i < f_.size(); i++)
        data_.push_back((uint8_t)number(i, "byte", 0, 255));
}

// A quoted string: a doubled quote is a quote, a backslash and three octal digits a byte,
// two backslashes one.
void CsvReader::text(size_t at) {
    need(at + 1);
    const std::string& s = f_[at];
    if (s.size() < 2 || s[0] != '"' || s.back() != '"')
        lines_.fail(f_[2] + " without its quoted string");
    data_.clear();
    for (size_t i = 1; i + 1 < s.size(); i++) {
        char c = s[i];
        if (c == '"') {
            i++;
        } else if (c == '\\' && i + 2 < s.size() && s[i + 1] == '\\') {
            i++;
        } else if (c == '\\' && i + 4 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
                   s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            c = (char)((s[i + 1] - '0') << 6 | (s[i + 2] - '0') << 3 | (s[i + 3] - '0'));
            i += 3;
        }
        data_.push_back((uint8_t)c);
    }
}

// The record of a channel message in the open track as midicsv writes it, each field after
// a comma and a blank, its type in the case of midicsv(5): read in one pass and written, 1.
// Any other record, this one with a field out of range or another spelling of a number or a
// type among them, is left to the general reading, which takes it from its start: 0.
int CsvReader::quickline() {
    const char* p = lines_.getstart();
    const char* const end = lines_.getend();
    // The shortest such record holds the prefix, a time, a type of nine characters, a
    // channel and a value, each with its separator.
    uint64_t tick;
    if (!prefix_.starts(p, end, 16) || !quicknumber(p, tick, 16, ',') || *p++ != ' ')
        return 0;
    int kind;
    if (startswith(p, end, "Note_on_c, ")) {
        kind = 1;
        p += 11;
    } else if (startswith(p, end, "Note_off_c, ")) {
        kind = 0;
        p += 12;
    } else if (startswith(p, end, "Control_c, ")) {
        kind = 3;
        p += 11;
    } else if (startswith(p, end, "Pitch_bend_c, ")) {
        kind = 6;
        p += 14;
    } else if (startswith(p, end, "Program_c, ")) {
        kind = 4;
        p += 11;
    } else if (startswith(p, end, "Channel_aftertouch_c, ")) {
        kind = 5;
        p += 22;
    } else if (startswith(p, end, "Poly_aftertouch_c, ")) {
        kind = 2;
        p += 19;
    } else {
        return 0;
    }
    uint64_t channel, a = 0, b = 0;
    if (!quicknumber(p, channel, 2, ',') || channel > 15 || *p++ != ' ')
        return 0;
    if (kind == 6) {
        uint64_t v;
        if (!quicknumber(p, v, 5, *end) || v > 16383)
            return 0;
        a = v & 0x7F;
        b = v >> 7;
    } else if (kind == 4 || kind == 5) {
        if (!quicknumber(p, a, 3, *end) || a > 127)
            return 0;
    } else if (!quicknumber(p, a, 3, ',') || a > 127 || *p++ != ' ' ||
               !quicknumber(p, b, 3, *end) || b > 127) {
        return 0;
    }
    if (p != end + 1)
        return 0;
    const uint8_t d[2] = {(uint8_t)a, (uint8_t)b};
    b_.message(tick, nullptr, (uint8_t)(0x80 + kind * 16 + channel), d, 0, 0);
    return 1;
}

void CsvReader::read() {
    while (lines_.next()) {
        if (track_ != 0 && !ended_ && quickline())
            continue;
        if (!split())
            continue;
        if (ended_)
            lines_.fail("a record after End_of_file");
        if (f_.size() < 3)
            lines_.fail("a record of fewer than three fields");
        long track = (long)number(0, "track", 0, 65535);
        uint64_t tick = (uint64_t)number(1, "time", 0, INT64_MAX / 2);
        const std::string& type = f_[2];
        if (strcasecmp(type.c_str(), "Header") == 0) {
            need(6);
            int format = (int)number(3, "format", 0, 2);
            number(4, "track count", -32768, 65535);
            int division = (int)number(5, "division", -32768, 65535);
            b_.header(format, division & 0xFFFF);
        } else if (strcasecmp(type.c_str(), "End_of_file") == 0) {
            need(3);
            if (track_ != 0)
                lines_.fail("track " + std::to_string(track_) + " does not end");
            ended_ = 1;
        } else if (strcasecmp(type.c_str(), "Start_track") == 0) {
            need(3);
            if (track_ != 0)
                lines_.fail("track " + std::to_string(track_) + " does not end");
            if (track <= lasttrack_)
                lines_.fail("track " + std::to_string(track) + " after track " +
                            std::to_string(lasttrack_) + ": the numbers go up");
            b_.trackstart();
            track_ = lasttrack_ = track;
            prefix_.set(track, ", ");
        } else {
            if (track_ == 0)
                lines_.fail("event outside a track");
            if (track != track_)
                lines_.fail("a record of track " + std::to_string(track) + " inside track " +
                            std::to_string(track_));
            if (strcasecmp(type.c_str(), "End_track") == 0) {
                need(3);
                b_.meta(tick, nullptr, 0x2F, {}, nullptr);
                b_.trackend();
                track_ = 0;
            } else {
                event(tick, type);
            }
        }
    }
    if (track_ != 0)
        lines_.fail("track " + std::to_string(track_) + " does not end");
    b_.finish();
}

void CsvReader::event(uint64_t tick, const std::string& type) {
    static const char* const channeltypes[7] = {"Note_off_c",  "Note_on_c", "Poly_aftertouch_c",
                                                "Control_c",   "Program_c", "Channel_aftertouch_c",
                                                "Pitch_bend_c"};
    static const char* const texttypes[8] = {
        nullptr,   "Text_t",   "Copyright_t", "Title_t", "Instrument_name_t",
        "Lyric_t", "Marker_t", "Cue_point_t"};
    for (int kind = 0; kind < 7; kind++) {
        if (strcasecmp(type.c_str(), channeltypes[kind]) != 0)
            continue;
        int two = kind != 4 && kind != 5 && kind != 6;
        need(two ? 6 : 5);
        int channel = (int)number(3, "channel", 0, 15);
        uint8_t d[2] = {0, 0};
        if (kind == 6) {
            int64_t v = number(4, "value", 0, 16383);
            d[0] = (uint8_t)(v & 0x7F);
            d[1] = (uint8_t)(v >> 7);
        } else {
            d[0] = (uint8_t)number(4, "value", 0, 127);
            if (two)
                d[1] = (uint8_t)number(5, "value", 0, 127);
        }
        b_.message(tick, nullptr, (uint8_t)(0x80 + 16 * kind + channel), d, 0, 0);
        return;
    }
    for (int t = 1; t < 8; t++) {
        if (strcasecmp(type.c_str(), texttypes[t]) == 0) {
            text(3);
            b_.meta(tick, nullptr, (uint8_t)t, data_, nullptr);
            return;
        }
    }
    const char* name = type.c_str();
    if (strcasecmp(name, "Sequence_number") == 0) {
        need(4);
        int64_t v = number(3, "number", 0, 65535);
        b_.meta(tick, nullptr, 0x00, {(uint8_t)(v >> 8), (uint8_t)v}, nullptr);
    } else if (strcasecmp(name, "MIDI_port") == 0 || strcasecmp(name, "Channel_prefix") == 0) {
        need(4);
        uint8_t v = (uint8_t)number(3, "number", 0, 255);
        b_.meta(tick, nullptr, strcasecmp(name, "MIDI_port") == 0 ? 0x21 : 0x20, {v}, nullptr);
    } else if (strcasecmp(name, "Tempo") == 0) {
        need(4);
        int64_t v = number(3, "tempo", 0, 0xFFFFFF);
        b_.meta(tick, nullptr, 0x51, {(uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v}, nullptr);
    } else if (strcasecmp(name, "SMPTE_offset") == 0 || strcasecmp(name, "Time_signature") == 0) {
        int smpte = strcasecmp(name, "SMPTE_offset") == 0;
        need(smpte ? 8 : 7);
        data_.clear();
        for (size_t i = 3; i < f_.size(); i++)
            data_.push_back((uint8_t)number(i, "value", 0, 255));
        b_.meta(tick, nullptr, smpte ? 0x54 : 0x58, data_, nullptr);
    } else if (strcasecmp(name, "Key_signature") == 0) {
        need(5);
        int64_t key = number(3, "key", -7, 7);
        std::string mode = f_[4];
        if (strcasecmp(mode.c_str(), "\"major\"") != 0 &&
            strcasecmp(mode.c_str(), "\"minor\"") != 0)
            lines_.fail("key mode " + mode + ": \"major\" or \"minor\"");
        b_.meta(tick, nullptr, 0x59,
                {(uint8_t)(int8_t)key, (uint8_t)(strcasecmp(mode.c_str(), "\"minor\"") == 0)},
                nullptr);
    } else if (strcasecmp(name, "Sequencer_specific") == 0) {
        bytes(3);
        b_.meta(tick, nullptr, 0x7F, data_, nullptr);
    } else if (strcasecmp(name, "Unknown_meta_event") == 0) {
        if (f_.size() < 4)
            lines_.fail("Unknown_meta_event without its type");
        uint8_t t = (uint8_t)number(3, "meta type", 0, 255);
        bytes(4);
        b_.meta(tick, nullptr, t, data_, nullptr);
    } else if (strcasecmp(name, "System_exclusive") == 0 ||
               strcasecmp(name, "System_exclusive_packet") == 0) {
        bytes(3);
        b_.counted(tick, nullptr, strcasecmp(name, "System_exclusive") == 0 ? 0xF0 : 0xF7, data_,
                   nullptr);
    } else {
        lines_.fail("unknown event " + type);
    }
}

}  // namespace

void readcsv(TextLines& lines, SmfBuilder& b) {
    CsvReader reader(lines, b);
    reader.read();
}
