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

class CsvForm final : public DumpForm {
public:
    explicit CsvForm(TextOut& out) : DumpForm(out) {
        char text[32];
        for (int s = 0x80; s < 0xF0; s++) {
            snprintf(text, sizeof text, "%s, %d", channeltypes[(s >> 4) - 8], s & 0x0F);
            names_[s - 0x80].set("", text);
        }
        for (int n = 0; n < 256; n++) {
            snprintf(text, sizeof text, "%d", n);
            values_[n].set(", ", text);
        }
    }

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
        head_.settrack(track);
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
    static constexpr bool DELTAS = false;  // a record says nothing of the delta's bytes

    // A channel message, whatever its data bytes: its record is put together from the slots.
    [[gnu::always_inline]] void message(uint64_t tick, int status, const uint8_t* d, uint8_t,
                                        uint8_t) {
        if (ended_)
            return;
        // The longest record of a channel message: its head, the type and the channel, two
        // bytes.
        constexpr size_t RECORD = LineHead::SIZE + 32 + 8 + 8 + 1;
        static_assert(RECORD <= TextOut::MAXROOM, "a channel message's record fits room()");
        char* p = head_.put(out_.room(RECORD), tick);
        p = names_[status - 0x80].put(p);
        if (status >= 0xE0) {
            *p++ = ',';
            p = blankdecimal(p, (uint32_t)(d[0] | d[1] << 7));
        } else {
            p = values_[d[0]].put(p);
            if ((status & 0xE0) != 0xC0)
                p = values_[d[1]].put(p);
        }
        *p++ = '\n';
        out_.commit(p);
    }
    static bool plain(int32_t, const uint8_t*) { return true; }

    void event(const DumpEvent& e) {
        if (e.status < 0xF0)
            message(e.tick, e.status, e.data, 0, 0);
        else if (!ended_)
            otherrecord(e);
    }

private:
    uint8_t ended_ = 0;  // the track's first end of track was written
    LineHead head_{", ", ", "};
    // "Note_on_c, 3" for each channel status, ", 100" for each byte.
    Slot<32> names_[0x70];
    Slot<8> values_[256];

    void start(const DumpEvent& e, const char* type) {
        out_.commit(head_.put(out_.room(LineHead::SIZE), e.tick));
        out_.put(type);
    }
    void otherrecord(const DumpEvent& e);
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

void CsvForm::otherrecord(const DumpEvent& e) {
    const uint8_t* d = e.data;
    if (e.status == 0xFF) {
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

std::unique_ptr<Dumper> newcsvdumper(const char* name, FILE* f, TextOut& out) {
    return std::unique_ptr<Dumper>(new SmfBound<FormDumper<CsvForm>>(name, f, out));
}
