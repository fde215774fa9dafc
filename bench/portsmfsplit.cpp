// portsmfsplit: the streaming split of a peer, for bench/peers.sh: portsmf's Midifile_reader
// (Debian's libportsmf-dev) reads the input and calls back for each event, and each track's
// events are written as they come to prefixN.mid, a format-0 file of its own, with running
// status, through a stream buffer of the size the tools use. It is built only when the
// library is installed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// After <cstdio>: it uses size_t without declaring it.
#include <mfmidi.h>

namespace {

// Channel messages go through channel() and other events through block(); both write a delta first
// and send bytes through put(), which counts them. out_ is null outside a track and after a failed
// open, and then events are skipped.
class Splitter : public Midifile_reader {
public:
    Splitter(FILE* in, const char* prefix) : in_(in), prefix_(prefix), inbuf_(64 * 1024) {
        // The buffer must be set before the first read and outlive the stream's use, so main
        // closes the input while the splitter still exists.
        setvbuf(in_, inbuf_.data(), _IOFBF, inbuf_.size());
    }
    // finalize() has to run here: once the base destructor is reached, virtual calls no longer
    // arrive at this class's overrides.
    ~Splitter() { finalize(); }
    bool failed() const { return failed_; }

protected:
    void* Mf_malloc(size_t size) override { return malloc(size); }
    void Mf_free(void* obj, size_t) override { free(obj); }
    int Mf_getc() override { return getc(in_); }
    void Mf_error(char*) override { failed_ = true; }
    void Mf_header(int, int, int division) override { division_ = division; }

    // Tracks are numbered from 1, so prefix "out" gives out1.mid first. A failed open still uses
    // up its number, and the remaining tracks are still tried.
    void Mf_starttrack() override {
        std::string name = prefix_ + std::to_string(++track_) + ".mid";
        out_ = fopen(name.c_str(), "wb");
        if (out_ == nullptr) {
            failed_ = true;
            return;
        }
        // One buffer serves every track in turn, since Mf_endtrack() closes its file before the
        // next is opened.
        setvbuf(out_, outbuf_, _IOFBF, sizeof outbuf_);
        // Format 0, one track, and the division high byte first: 480 becomes 01 E0. The last four
        // bytes hold the track length's place until Mf_endtrack() knows it.
        const unsigned char head[] = {'M',
                                      'T',
                                      'h',
                                      'd',
                                      0,
                                      0,
                                      0,
                                      6,
                                      0,
                                      0,
                                      0,
                                      1,
                                      (unsigned char)(division_ >> 8),
                                      (unsigned char)division_,
                                      'M',
                                      'T',
                                      'r',
                                      'k',
                                      0,
                                      0,
                                      0,
                                      0};
        fwrite(head, 1, sizeof head, out_);
        // Each file starts its own byte count, clock and running status, so its first channel
        // message carries a status byte.
        length_ = 0;
        last_ = 0;
        status_ = -1;
    }
    void Mf_endtrack() override {
        if (out_ == nullptr)
            return;
        const unsigned char end[] = {0xFF, 0x2F, 0x00};
        // This delta keeps any silence between the last event written and the end of the track.
        delta();
        put(end, sizeof end);
        // Offset 18 is the 14-byte header chunk plus the four letters MTrk. The length excludes
        // the head, which bypassed put(): 300 is stored as 00 00 01 2C.
        fseek(out_, 18, SEEK_SET);
        const unsigned char len[] = {(unsigned char)(length_ >> 24), (unsigned char)(length_ >> 16),
                                     (unsigned char)(length_ >> 8), (unsigned char)length_};
        fwrite(len, 1, sizeof len, out_);
        fclose(out_);
        out_ = nullptr;
    }

    void Mf_on(int chan, int key, int vel) override { channel(0x90, chan, key, vel); }
    void Mf_off(int chan, int key, int vel) override { channel(0x80, chan, key, vel); }
    void Mf_pressure(int chan, int key, int p) override { channel(0xA0, chan, key, p); }
    void Mf_controller(int chan, int c, int v) override { channel(0xB0, chan, c, v); }
    void Mf_pitchbend(int chan, int lsb, int msb) override { channel(0xE0, chan, lsb, msb); }
    // The -1 tells channel() that the message has one data byte.
    void Mf_program(int chan, int program) override { channel(0xC0, chan, program, -1); }
    void Mf_chanpressure(int chan, int p) override { channel(0xD0, chan, p, -1); }
    void Mf_sysex(int len, unsigned char* msg) override { block(0xF0, -1, len, msg); }
    void Mf_arbitrary(int len, unsigned char* msg) override { block(0xF7, -1, len, msg); }
    void Mf_metamisc(int type, int len, unsigned char* msg) override {
        block(0xFF, type, len, msg);
    }
    void Mf_sqspecific(int len, unsigned char* msg) override { block(0xFF, 0x7F, len, msg); }
    void Mf_text(int type, int len, unsigned char* msg) override { block(0xFF, type, len, msg); }
    void Mf_seqnum(int n) override {
        unsigned char b[] = {(unsigned char)(n >> 8), (unsigned char)n};
        block(0xFF, 0x00, 2, b);
    }
    void Mf_smpte(int h, int m, int s, int f, int ff) override {
        unsigned char b[] = {(unsigned char)h, (unsigned char)m, (unsigned char)s, (unsigned char)f,
                             (unsigned char)ff};
        block(0xFF, 0x54, 5, b);
    }
    void Mf_timesig(int n, int d, int c, int b) override {
        unsigned char t[] = {(unsigned char)n, (unsigned char)d, (unsigned char)c,
                             (unsigned char)b};
        block(0xFF, 0x58, 4, t);
    }
    // Three bytes, high first: 500000 becomes 07 A1 20.
    void Mf_tempo(int t) override {
        unsigned char b[] = {(unsigned char)(t >> 16), (unsigned char)(t >> 8), (unsigned char)t};
        block(0xFF, 0x51, 3, b);
    }
    // A negative sf is stored in two's complement: -1 becomes FF.
    void Mf_keysig(int sf, int mi) override {
        unsigned char b[] = {(unsigned char)sf, (unsigned char)mi};
        block(0xFF, 0x59, 2, b);
    }
    // Each output keeps its own end of track.
    void Mf_eot() override {}
    // Nothing is written for these and last_ stays put, so the next event's delta includes their
    // time.
    void Mf_chanprefix(int) override {}
    void Mf_portprefix(int) override {}

private:
    FILE* in_;
    std::string prefix_;
    std::vector<char> inbuf_;
    char outbuf_[64 * 1024];
    FILE* out_ = nullptr;
    int division_ = 96;
    int track_ = 0;
    long length_ = 0;
    long last_ = 0;
    // The status byte in force, or -1 when the next channel message must write its own.
    int status_ = -1;
    bool failed_ = false;

    void put(const unsigned char* b, size_t n) {
        fwrite(b, 1, n, out_);
        length_ += (long)n;
    }
    // Fills b from its end, seven bits at a time, with the high bit set on all but the last byte:
    // 200 becomes 81 48. Four bytes hold at most 0x0FFFFFFF.
    void varlen(unsigned long v) {
        unsigned char b[5];
        int n = 0;
        b[4] = (unsigned char)(v & 0x7F);
        for (v >>= 7, n = 1; v > 0 && n < 4; v >>= 7, n++)
            b[4 - n] = (unsigned char)(0x80 | (v & 0x7F));
        put(b + 5 - n, (size_t)n);
    }
    // Call once per written event, before its bytes, because it moves last_ up to the current
    // time.
    void delta() {
        varlen((unsigned long)(Mf_currtime - last_));
        last_ = Mf_currtime;
    }
    void channel(int kind, int chan, int d1, int d2) {
        if (out_ == nullptr)
            return;
        delta();
        unsigned char b[3];
        size_t n = 0;
        int status = kind | chan;
        // A repeated status is left out: 90 3C 40 can be followed, after its delta, by just 3C 00.
        if (status != status_)
            b[n++] = (unsigned char)status;
        status_ = status;
        b[n++] = (unsigned char)d1;
        if (d2 >= 0)
            b[n++] = (unsigned char)d2;
        put(b, n);
    }
    // A negative type means no type byte, as for F0 and F7; meta events pass theirs.
    void block(int status, int type, int len, const unsigned char* msg) {
        if (out_ == nullptr)
            return;
        delta();
        unsigned char s = (unsigned char)status;
        put(&s, 1);
        if (type >= 0) {
            unsigned char t = (unsigned char)type;
            put(&t, 1);
        }
        varlen((unsigned long)len);
        put(msg, (size_t)len);
        // Sysex and meta events cancel running status, so the next channel message must state its
        // status again.
        status_ = -1;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: portsmfsplit prefix in.mid\n", stderr);
        return 1;
    }
    FILE* in = fopen(argv[2], "rb");
    if (in == nullptr) {
        perror(argv[2]);
        return 1;
    }
    Splitter splitter(in, argv[1]);
    // Runs the whole split through the callbacks; failures are gathered in failed_ and become the
    // exit status.
    splitter.midifile();
    fclose(in);
    return splitter.failed() ? 1 : 0;
}
