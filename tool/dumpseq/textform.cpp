// The text form of seqtext(5): a line per item, the fields of an event at fixed places,
// and after them the marks of what the plain form of the line would not give back.
#include <cstring>

#include "tool/common/seqtext.h"
#include "tool/dumpseq/dumpseq.h"

namespace {

// The bytes of value as the shortest variable-length quantity.
int varlensize(uint32_t value) {
    return 1 + (value >= 1u << 7) + (value >= 1u << 14) + (value >= 1u << 21);
}

class TextForm : public DumpForm {
public:
    explicit TextForm(TextOut& out) : DumpForm(out) {
        // notename() formats into one buffer per call; a table costs nothing per note.
        for (int n = 0; n < 128; n++)
            snprintf(notes_[n], sizeof notes_[n], "%s", notename(n));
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

    void event(const DumpEvent& e) override;

private:
    char notes_[128][5];
    uint8_t omit_ = 1;  // whether the track's plain lines leave a repeated status out

    void field(const char* text) {
        out_.put(' ');
        out_.put(text);
    }
    void field(uint64_t value) {
        out_.put(' ');
        out_.number(value);
    }
    void note(int n) {
        field((uint64_t)n);
        field(notes_[n]);
    }
    void channelmessage(const DumpEvent& e);
    void meta(const DumpEvent& e);
    void counted(const char* name, const DumpEvent& e);
    void marks(const DumpEvent& e);
};

void TextForm::event(const DumpEvent& e) {
    out_.number((uint64_t)e.track);
    out_.put(' ');
    out_.number(e.tick);
    if (e.status < 0xF0)
        channelmessage(e);
    else if (e.status == 0xFF)
        meta(e);
    else if (e.status == 0xF0)
        counted("sysex", e);
    else if (e.status == 0xF7)
        counted("escape", e);
    else if ((e.status == 0xF2 || e.status == 0xF3) &&
             (e.data[0] >= 0x80 || (e.status == 0xF2 && e.data[1] >= 0x80))) {
        field("raw");
        out_.put(' ');
        uint8_t s = (uint8_t)e.status;
        out_.hex(&s, 1);
        out_.put(' ');
        out_.hex(e.data, e.length);
    } else {
        field(systemnames[e.status & 0x0F]);
        if (e.status == 0xF2)
            field((uint64_t)(e.data[0] | e.data[1] << 7));
        else if (e.status == 0xF3)
            field((uint64_t)e.data[0]);
    }
    marks(e);
    out_.put('\n');
}

// A data byte above 0x7F has no place in the named form's fields: such a message is written
// as its status and data in hexadecimal.
void TextForm::channelmessage(const DumpEvent& e) {
    const uint8_t* d = e.data;
    if (d[0] >= 0x80 || (e.length == 2 && d[1] >= 0x80)) {
        field("raw");
        out_.put(' ');
        uint8_t s = (uint8_t)e.status;
        out_.hex(&s, 1);
        out_.put(' ');
        out_.hex(d, e.length);
        return;
    }
    int kind = (e.status >> 4) - 8;
    field(channelnames[kind]);
    field((uint64_t)((e.status & 0x0F) + 1));
    switch (kind) {
        case 0:  // note-off, note-on, key-pressure
        case 1:
        case 2:
            note(d[0]);
            field((uint64_t)d[1]);
            break;
        case 3:
            field((uint64_t)d[0]);
            field((uint64_t)d[1]);
            break;
        case 6:
            field((uint64_t)(d[0] | d[1] << 7));
            break;
        default:  // program, channel-pressure
            field((uint64_t)d[0]);
            break;
    }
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

void TextForm::marks(const DumpEvent& e) {
    if (e.status < 0xF0) {
        // Where the last event was a channel message of the same status and the first data
        // byte allows it, the plain line does what the last such line of the track did, and
        // leaves the status out at the first; a mark says where that changes. Elsewhere the
        // plain line has its status byte.
        if (e.follows && e.data[0] < 0x80) {
            if (e.running != omit_)
                out_.put(e.running ? " running" : " status");
            omit_ = e.running;
        } else if (e.running) {
            out_.put(" running");
        }
    }
    if (e.deltabytes > varlensize(e.delta) || (e.deltabytes == 4 && e.deltaraw[3] >= 0x80)) {
        uint8_t raw[4];
        uint32_t v = e.delta;
        if (e.deltabytes == 4) {
            memcpy(raw, e.deltaraw, 4);
        } else {
            for (int i = e.deltabytes - 1; i >= 0; i--, v >>= 7)
                raw[i] = (uint8_t)((v & 0x7F) | (i < e.deltabytes - 1 ? 0x80 : 0));
        }
        out_.put(" delta=");
        out_.hex(raw, e.deltabytes);
    }
    if (e.status == 0xFF) {
        uint32_t len = (uint32_t)(e.length - 1 - e.lenbytes);
        const uint8_t* field = e.data + 1;
        if (e.lenbytes > varlensize(len) || field[e.lenbytes - 1] >= 0x80) {
            out_.put(" length=");
            out_.hex(field, e.lenbytes);
        }
    }
}

}  // namespace

DumpForm* newtextform(TextOut& out) { return new TextForm(out); }
