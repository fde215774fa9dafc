// The CSV form of midicsv(5), as midicsv prints it: a record per event with the channel
// from 0, the bytes of data in decimal, the first end of track as the track's end. What
// that form has no record for, the bytes outside the chunks, is not written.
#include <cstring>

#include "tool/dumpseq/dumpseq.h"

namespace {

const char* const channeltypes[7] = {"Note_off_c",  "Note_on_c", "Poly_aftertouch_c",
                                     "Control_c",   "Program_c", "Channel_aftertouch_c",
                                     "Pitch_bend_c"};
const char* const texttypes[8] = {
    nullptr,   "Text_t",   "Copyright_t", "Title_t", "Instrument_name_t",
    "Lyric_t", "Marker_t", "Cue_point_t"};

class CsvForm : public DumpForm {
public:
    using DumpForm::DumpForm;

    void header(int format, int ntracks, int division) override {
        out_.put("0, 0, Header, ");
        out_.number((uint64_t)format);
        out_.put(", ");
        out_.signednumber((int16_t)ntracks);
        out_.put(", ");
        out_.signednumber((int16_t)division);
        out_.put('\n');
    }
    void bytes(const char*, const uint8_t*, int32_t) override {}
    void chunk(const uint8_t*, uint32_t) override {}
    void trackstart(int track) override {
        ended_ = 0;
        out_.number((uint64_t)track);
        out_.put(", 0, Start_track\n");
    }
    void trackend(int track, uint64_t tick) override {
        if (!ended_)
            end(track, tick);
    }
    void endoffile() override { out_.put("0, 0, End_of_file\n"); }
    void fault(int track, int32_t pos, const char* text) override {
        char line[120];
        snprintf(line, sizeof line, "# %s in track %d at byte %ld\n", text, track, (long)pos);
        out_.put(line);
    }
    void event(const DumpEvent& e) override;

private:
    uint8_t ended_ = 0;  // the track's first end of track was written

    void start(const DumpEvent& e, const char* type) {
        out_.number((uint64_t)e.track);
        out_.put(", ");
        out_.number(e.tick);
        out_.put(", ");
        out_.put(type);
    }
    void field(uint64_t v) {
        out_.put(", ");
        out_.number(v);
    }
    void list(const uint8_t* data, int32_t len) {
        field((uint64_t)len);
        for (int32_t i = 0; i < len; i++)
            field(data[i]);
    }
    void end(int track, uint64_t tick) {
        ended_ = 1;
        out_.number((uint64_t)track);
        out_.put(", ");
        out_.number(tick);
        out_.put(", End_track\n");
    }
    void text(const uint8_t* data, int32_t len);
    void meta(const DumpEvent& e);
};

void CsvForm::event(const DumpEvent& e) {
    if (ended_)
        return;
    const uint8_t* d = e.data;
    if (e.status < 0xF0) {
        int kind = (e.status >> 4) - 8;
        start(e, channeltypes[kind]);
        field((uint64_t)(e.status & 0x0F));
        if (kind == 6)
            field((uint64_t)(d[0] | d[1] << 7));
        else
            for (int32_t i = 0; i < e.length; i++)
                field(d[i]);
    } else if (e.status == 0xFF) {
        meta(e);
        return;
    } else if (e.status == 0xF0 || e.status == 0xF7) {
        // The count's bytes go; the record gives the bytes after it.
        int32_t k = 0;
        while (k < e.length && k < 4 && d[k] >= 0x80)
            k++;
        if (k < e.length)
            k++;
        start(e, e.status == 0xF0 ? "System_exclusive" : "System_exclusive_packet");
        list(d + k, e.length - k);
    } else {
        char type[32];
        snprintf(type, sizeof type, "Unknown_event, %02Xx", e.status);
        start(e, type);
    }
    out_.put('\n');
}

// Quotes doubled, backslashes doubled, and the characters that ISO 8859-1 does not print
// as a backslash and three octal digits.
void CsvForm::text(const uint8_t* data, int32_t len) {
    out_.put(", \"");
    for (int32_t i = 0; i < len; i++) {
        uint8_t c = data[i];
        if (c == '"') {
            out_.put("\"\"");
        } else if (c == '\\') {
            out_.put("\\\\");
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            char oct[5] = {'\\', (char)('0' + (c >> 6)), (char)('0' + ((c >> 3) & 7)),
                           (char)('0' + (c & 7)), 0};
            out_.put(oct);
        } else {
            out_.put((char)c);
        }
    }
    out_.put('"');
}

void CsvForm::meta(const DumpEvent& e) {
    int type = e.data[0];
    const uint8_t* p = e.data + 1 + e.lenbytes;
    int32_t len = e.length - 1 - e.lenbytes;
    if (type == 0x2F) {
        end(e.track, e.tick);
        return;
    }
    if (type >= 1 && type <= 7) {
        start(e, texttypes[type]);
        text(p, len);
    } else if (type == 0x00 && len == 2) {
        start(e, "Sequence_number");
        field((uint64_t)(p[0] << 8 | p[1]));
    } else if (type == 0x20 && len == 1) {
        start(e, "Channel_prefix");
        field(p[0]);
    } else if (type == 0x21 && len == 1) {
        start(e, "MIDI_port");
        field(p[0]);
    } else if (type == 0x51 && len == 3) {
        start(e, "Tempo");
        field((uint64_t)((uint32_t)p[0] << 16 | p[1] << 8 | p[2]));
    } else if (type == 0x54 && len == 5) {
        start(e, "SMPTE_offset");
        for (int i = 0; i < 5; i++)
            field(p[i]);
    } else if (type == 0x58 && len == 4) {
        start(e, "Time_signature");
        for (int i = 0; i < 4; i++)
            field(p[i]);
    } else if (type == 0x59 && len == 2) {
        start(e, "Key_signature");
        out_.put(", ");
        out_.signednumber((int8_t)p[0]);
        out_.put(p[1] ? ", \"minor\"" : ", \"major\"");
    } else if (type == 0x7F) {
        start(e, "Sequencer_specific");
        list(p, len);
    } else {
        start(e, "Unknown_meta_event");
        field((uint64_t)type);
        list(p, len);
    }
    out_.put('\n');
}

}  // namespace

DumpForm* newcsvform(TextOut& out) { return new CsvForm(out); }
