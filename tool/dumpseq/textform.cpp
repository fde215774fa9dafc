// The text form of seqtext(5): a line per item, the fields of an event at fixed places,
// and after them the marks of what the plain form of the line would not give back.
#include <cstring>

#include "tool/common/seqtext.h"
#include "tool/dumpseq/dumpseq.h"

namespace {

class TextForm final : public DumpForm {
public:
    static constexpr bool DELTAS = true;  // a line marks a delta not in its shortest form

    explicit TextForm(TextOut& out) : DumpForm(out) {
        char text[32];
        for (int s = 0x80; s < 0xF0; s++) {
            snprintf(text, sizeof text, "%s %d", channelnames[(s >> 4) - 8], (s & 0x0F) + 1);
            names_[s - 0x80].set(" ", text);
        }
        // notename() formats into one buffer per call; a table costs nothing per note.
        for (int n = 0; n < 128; n++) {
            snprintf(text, sizeof text, "%d %s", n, notename(n));
            notefields_[n].set(" ", text);
            snprintf(text, sizeof text, "%d", n);
            values_[n].set(" ", text);
        }
        out_.put(SEQTEXTFIRST);
        out_.put('\n');
    }

    void header(int format, int, int division) override {
        out_.put("header ");
        out_.number((uint64_t)format);
        out_.put(' ');
        out_.number((uint16_t)division);
        out_.put('\n');
    }

    void bytes(const char* item, const uint8_t* data, int32_t len) override {
        out_.put(item);
        out_.put(' ');
        out_.hex(data, len);
        out_.put('\n');
    }

    void chunk(const uint8_t* type, uint32_t) override {
        out_.put("chunk ");
        out_.quoted(type, 4);
        out_.put('\n');
    }

    void trackstart(int track) override {
        omit_ = 1;
        out_.number((uint64_t)track);
        out_.put(" track\n");
        head_.settrack(track);
    }

    void trackend(int track, uint64_t) override {
        out_.number((uint64_t)track);
        out_.put(" end\n");
    }

    void endoffile() override {}

    void fault(int track, int32_t pos, const char* text) override {
        char where[48];
        snprintf(where, sizeof where, "fault track %d byte %ld ", track, (long)pos);
        out_.put(where);
        out_.quoted((const uint8_t*)text, (int32_t)strlen(text));
        out_.put('\n');
    }

    // A channel message whose data bytes lie below 0x80, most of a file: its line is put
    // together from the slots, the track's way of leaving a repeated status out kept. The
    // dumper calls it directly when the delta is in its shortest form; with e, the event of
    // which the other marks are written too.
    [[gnu::always_inline]] void message(uint64_t tick, int status, const uint8_t* d,
                                        uint8_t running, uint8_t follows,
                                        const DumpEvent* e = nullptr) {
        // The longest line of a channel message: its head, the name and the channel, the
        // note or two values, and the marks.
        constexpr size_t LINE = LineHead::SIZE + 24 + 8 + 8 + MARKS + 1;
        static_assert(LINE <= TextOut::MAXROOM, "a channel message's line fits room()");
        char* p = head_.put(out_.room(LINE), tick);
        p = names_[status - 0x80].put(p);
        switch (status >> 4) {
            case 0x8:  // note-off, note-on, key-pressure
            case 0x9:
            case 0xA:
                p = values_[d[1]].put(notefields_[d[0]].put(p));
                break;
            case 0xB:
                p = values_[d[1]].put(values_[d[0]].put(p));
                break;
            case 0xE:
                p = blankdecimal(p, (uint32_t)(d[0] | d[1] << 7));
                break;
            default:  // program, channel-pressure
                p = values_[d[0]].put(p);
                break;
        }
        p = statusmark(p, running, follows);
        if (e != nullptr)
            p = deltamark(p, *e);
        *p++ = '\n';
        out_.commit(p);
    }
    // Whether message() writes the line of a channel message of these data bytes.
    static bool plain(int32_t length, const uint8_t* d) {
        return d[0] < 0x80 && (length == 1 || d[1] < 0x80);
    }

    void event(const DumpEvent& e) {
        if (e.status < 0xF0 && plain(e.length, e.data))
            message(e.tick, e.status, e.data, e.running, e.follows, &e);
        else
            otherline(e);
    }

private:
    LineHead head_{" ", ""};
    // " note-on 1" for each channel status, " 60 c4" for each note, " 100" for each value.
    Slot<24> names_[0x70];
    Slot<8> notefields_[128];
    Slot<8> values_[128];
    uint8_t omit_ = 1;  // whether the track's plain lines leave a repeated status out

    void otherline(const DumpEvent& e);

    // The marks of a line at p but a meta event's length: a channel message's status or
    // running, its delta's bytes; each returns their end. At most MARKS bytes.
    static constexpr size_t MARKS = 8 + 7 + 8;
    // Where the last event was a channel message of the same status and the first data byte
    // allows it, the plain line does what the last such line of the track did, and leaves
    // the status out at the first; a mark says where that changes. Elsewhere the plain line
    // has its status byte.
    char* statusmark(char* p, uint8_t running, uint8_t follows) {
        if (follows) {
            if (running != omit_)
                p = mark(p, running ? " running" : " status");
            omit_ = running;
        } else if (running) {
            p = mark(p, " running");
        }
        return p;
    }
    char* deltamark(char* p, const DumpEvent& e);
    static char* mark(char* p, const char* text) {
        size_t n = strlen(text);
        memcpy(p, text, n);
        return p + n;
    }

    void field(const char* text) {
        out_.put(' ');
        out_.put(text);
    }
    void field(uint64_t value) {
        out_.put(' ');
        out_.number(value);
    }
    void rawmessage(const DumpEvent& e);
    void meta(const DumpEvent& e);
    void counted(const char* name, const DumpEvent& e);
};

void TextForm::otherline(const DumpEvent& e) {
    out_.commit(head_.put(out_.room(LineHead::SIZE), e.tick));
    if (e.status == 0xFF)
        meta(e);
    else if (e.status == 0xF0)
        counted("sysex", e);
    else if (e.status == 0xF7)
        counted("escape", e);
    else if (e.status < 0xF0 || ((e.status == 0xF2 || e.status == 0xF3) &&
                                 (e.data[0] >= 0x80 || (e.status == 0xF2 && e.data[1] >= 0x80))))
        rawmessage(e);
    else {
        field(systemnames[e.status & 0x0F]);
        if (e.status == 0xF2)
            field((uint64_t)(e.data[0] | e.data[1] << 7));
        else if (e.status == 0xF3)
            field((uint64_t)e.data[0]);
    }
    char* p = out_.room(MARKS);
    if (e.status < 0xF0)
        p = statusmark(p, e.running, e.follows && e.data[0] < 0x80);
    out_.commit(deltamark(p, e));
    if (e.status == 0xFF) {
        uint32_t len = (uint32_t)(e.length - 1 - e.lenbytes);
        const uint8_t* field = e.data + 1;
        if (e.lenbytes > varlensize(len) || field[e.lenbytes - 1] >= 0x80) {
            out_.put(" length=");
            out_.hex(field, e.lenbytes);
        }
    }
    out_.put('\n');
}

// A data byte above 0x7F has no place in the named form's fields: such a message, a channel
// message or a song position or selection, is written as its status and data in
// hexadecimal.
void TextForm::rawmessage(const DumpEvent& e) {
    field("raw");
    out_.put(' ');
    uint8_t s = (uint8_t)e.status;
    out_.hex(&s, 1);
    out_.put(' ');
    out_.hex(e.data, e.length);
}

void TextForm::meta(const DumpEvent& e) {
    int type = e.data[0];
    const uint8_t* p = e.data + 1 + e.lenbytes;
    int32_t len = e.length - 1 - e.lenbytes;
    if (type >= 1 && type <= 7) {
        field(textnames[type]);
        out_.put(' ');
        out_.quoted(p, len);
        return;
    }
    const MetaName* m = nullptr;
    for (const MetaName& n : metanames) {
        if (n.type == type && (n.length < 0 || n.length == len))
            m = &n;
    }
    // The named forms hold only the values that the reader would decode.
    if (m != nullptr && type == 0x20 && p[0] > 15)
        m = nullptr;
    if (m != nullptr && type == 0x58 && p[1] > 15)
        m = nullptr;
    if (m != nullptr && type == 0x59 && ((int8_t)p[0] < -7 || (int8_t)p[0] > 7 || p[1] > 1))
        m = nullptr;
    if (m == nullptr) {
        field("meta");
        out_.put(' ');
        out_.hex(e.data, 1);
        out_.put(' ');
        out_.hex(p, len);
        return;
    }
    field(m->name);
    switch (type) {
        case 0x00:
            field((uint64_t)(p[0] << 8 | p[1]));
            break;
        case 0x20:
            field((uint64_t)p[0] + 1);
            break;
        case 0x21:
            field((uint64_t)p[0]);
            break;
        case 0x51:
            field((uint64_t)((uint32_t)p[0] << 16 | p[1] << 8 | p[2]));
            break;
        case 0x54:
        case 0x58:
            for (int i = 0; i < len; i++)
                field((uint64_t)(type == 0x58 && i == 1 ? 1u << p[1] : p[i]));
            break;
        case 0x59:
            out_.put(' ');
            out_.signednumber((int8_t)p[0]);
            field(p[1] ? "minor" : "major");
            break;
        case 0x7F:
            out_.put(' ');
            out_.hex(p, len);
            break;
        default:  // end-of-track
            break;
    }
}

// A sysex or an escape: the bytes after the count. The count is the shortest one of their
// length unless a mark gives its bytes; one without an end within its first four bytes
// (the reader then finds the end by the first F7) is written as a mark of those bytes.
void TextForm::counted(const char* name, const DumpEvent& e) {
    field(name);
    int32_t n = e.length;
    int32_t k = 0;
    uint32_t value = 0;
    int32_t most = n < 4 ? n : 4;
    while (k < most) {
        value = value << 7 | (e.data[k] & 0x7F);
        if (e.data[k++] < 0x80)
            break;
    }
    out_.put(' ');
    out_.hex(e.data + k, n - k);
    bool plain =
        k > 0 && e.data[k - 1] < 0x80 && value == (uint32_t)(n - k) && k == varlensize(value);
    if (!plain) {
        out_.put(" count=");
        out_.hex(e.data, k);
    }
}

// A delta of one byte is always in its shortest form.
char* TextForm::deltamark(char* p, const DumpEvent& e) {
    if (e.deltabytes == 1 ||
        (e.deltabytes <= varlensize(e.delta) && !(e.deltabytes == 4 && e.deltaraw[3] >= 0x80)))
        return p;
    static const char digits[] = "0123456789ABCDEF";
    uint8_t raw[4];
    uint32_t v = e.delta;
    if (e.deltabytes == 4) {
        memcpy(raw, e.deltaraw, 4);
    } else {
        for (int i = e.deltabytes - 1; i >= 0; i--, v >>= 7)
            raw[i] = (uint8_t)((v & 0x7F) | (i < e.deltabytes - 1 ? 0x80 : 0));
    }
    p = mark(p, " delta=");
    for (int i = 0; i < e.deltabytes; i++) {
        *p++ = digits[raw[i] >> 4];
        *p++ = digits[raw[i] & 0x0F];
    }
    return p;
}

}  // namespace

std::unique_ptr<Dumper> newtextdumper(const char* name, FILE* f, TextOut& out) {
    return std::unique_ptr<Dumper>(new SmfBound<FormDumper<TextForm>>(name, f, out));
}
