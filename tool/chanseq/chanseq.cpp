#include "tool/chanseq/chanseq.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

static const char* chanoutput = "out.mid";
static const char* chandir = nullptr;
const ToolCommand chancommand = {
    "chanseq",
    "chanseq puts each channel of a midi0 sequence on a track of its own\n"
    "usage: chanseq [-q] [-o out.mid | -d DIR] midi0fmt.mid...\n"
    "-q\tbe quiet\n"
    "-o out.mid\twrites the midi1 sequence to out.mid\n"
    "-d DIR\twrites each midi1 sequence to DIR under its input's name\n",
    "-o",
    &chanoutput,
    nullptr,
    nullptr,
    &chandir};

// A delta the writer cannot hold: passed on at this size, it is clipped with the writer's
// warning rather than cut to 32 bits.
static const uint64_t DELTALIMIT = 0x10000000;

// The copy back from a temporary file goes in blocks larger than the writer's buffer, which
// the writer then writes through.
static const size_t COPYBLOCK = 64 * WINDOWSIZE;

// "temporary file: TEXT" for errno, after the input's name in a run of several inputs.
static void showtemperror() {
    int error = errno;
    showlabel(stderr);
    fprintf(stderr, "temporary file: %s\n", strerror(error));
}

ChannelTrack::ChannelTrack(int channel, int division)
    : LabelledWriter(nullptr), start_(0), named_(0) {
    f_ = tmpfile();
    if (f_ == nullptr)
        return;
    // Sixteen of these at once: a larger stream buffer saves most of their system calls.
    setvbuf(f_, (char*)streambuf_, _IOFBF, sizeof streambuf_);
    header(0, 1, division);
    trackstart();
    start_ = filesize_;
    char name[24];
    snprintf(name, sizeof name, "Channel %d", channel + 1);
    textevent(3, -1, name);
    named_ = filesize_;
}

// The stream must be closed while its buffer, a member, still exists. The delta that waits
// is the output's to write (endtracks()), so the file's own end leaves it out: written
// here, one too large would be warned about for a file that no one sees.
ChannelTrack::~ChannelTrack() {
    if (f_ != nullptr)
        dropdelta();
    close();
}

int ChannelTrack::copyto(SmfWriter& out) {
    if (f_ == nullptr)
        return -1;
    flush();
    if (failed_ != 0)
        return -1;
    // The writer positions the stream afresh on every flush, so it may be moved here.
    streampos_ = -1;
    static uint8_t block[COPYBLOCK];
    int32_t left = filesize_ - start_;
    if (fflush(f_) != 0 || fseek(f_, start_, SEEK_SET) != 0) {
        showtemperror();
        return -1;
    }
    out.trackstart();
    while (left > 0) {
        size_t want = (size_t)left < COPYBLOCK ? (size_t)left : COPYBLOCK;
        size_t got = fread(block, 1, want, f_);
        if (got != want) {
            showtemperror();
            return 0;
        }
        out.putbytes((int32_t)got, block);
        left -= (int32_t)got;
    }
    return 1;
}

ChannelSorter::ChannelSorter(const char* name, const char* outname, FILE* f)
    : MergingTool<!SMFDIRECT>(name, outname, f), tracks_() {}

ChannelSorter::~ChannelSorter() { releasetracks(); }

int ChannelSorter::header(int format, int ntracks, int division) {
    if (refusemerged(format, ntracks))
        return 0;
    // Every channel gets its track now, since a delta must reach a track from the start;
    // one that stays unused is left out at the end. Made before the output, so that a
    // failure leaves no file.
    for (int c = 0; c < 16; c++) {
        tracks_[c] = new (std::nothrow) ChannelTrack(c, division);
        if (tracks_[c] == nullptr || tracks_[c]->getf() == nullptr) {
            if (tracks_[c] == nullptr) {
                showlabel(stderr);
                fputs("out of memory\n", stderr);
            } else {
                showtemperror();
            }
            releasetracks();
            return 0;
        }
    }
    if (startoutput(1, division) == nullptr) {
        releasetracks();
        return 0;
    }
    for (int c = 0; c < 16; c++)
        setchanneldest(c, tracks_[c]);
    return 1;
}

// Deltas come only after header() has accepted the input and made every track. A delta of
// 0, which most events at one time have, changes no track.
int ChannelSorter::deltatime(uint32_t ticks) {
    if (ticks == 0 || tracks_[0] == nullptr)
        return 1;
    getdest()->deltatime(ticks);
    for (ChannelTrack* t : tracks_)
        t->addticks(ticks);
    return 1;
}

int ChannelSorter::rawevent(int status, int32_t length, const uint8_t* data) {
    if (status >= 0x80 && status < 0xF0) {
        SmfWriter* t = getchanneldest(status & 0x0F);
        if (t != nullptr)
            t->rawevent(status, length, data);
        return 1;
    }
    return MergingTool<!SMFDIRECT>::rawevent(status, length, data);
}

int ChannelSorter::endtracks() {
    SmfWriter* out = getdest();
    if (out == nullptr) {
        releasetracks();
        return 1;
    }
    int ok = 1;
    // The conductor's pending delta is the time from its last event to the end.
    out->trackend();
    for (ChannelTrack* t : tracks_) {
        if (t == nullptr || !t->used())
            continue;
        int copied = t->copyto(*out);
        if (copied <= 0)
            ok = 0;
        if (copied < 0)
            continue;  // nothing of that channel is in the output
        uint64_t rest = t->getpending();
        out->deltatime(rest > DELTALIMIT ? (uint32_t)DELTALIMIT : (uint32_t)rest);
        out->trackend();
    }
    releasetracks();
    // The channel routes pointed at the tracks just released: everything goes to the
    // output again until it is closed.
    setdest(out);
    return ok;
}

void ChannelSorter::releasetracks() {
    for (ChannelTrack*& t : tracks_) {
        delete t;
        t = nullptr;
    }
}
