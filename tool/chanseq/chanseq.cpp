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

// Where a channel track's name begins in its file, after the header chunk and the track's
// chunk head; and the end of track that close() writes after its last event, whose delta
// was dropped: 00 FF 2F 00.
static const long TRACKDATA = 14 + 8;
static const long ENDOFTRACK = 4;

// The copy back from a channel track's file goes in blocks larger than the writer's buffer,
// which the writer then writes through. The reads come out of the track's stream buffer,
// which sets their size; a block as large would only be memory of its own.
static const size_t COPYBLOCK = 16 * WINDOWSIZE;

ChannelTrack::ChannelTrack(FILE* spool, int channel, int division)
    : LabelledWriter(nullptr, spool), spool_(spool) {
    // Sixteen of these at once: a larger stream buffer saves most of their system calls.
    setvbuf(spool_, (char*)streambuf_, _IOFBF, sizeof streambuf_);
    header(0, 1, division);
    trackstart();
    char name[24];
    snprintf(name, sizeof name, "Channel %d", channel + 1);
    textevent(3, -1, name);
}

// The stream must be closed while its buffer, a member, still exists.
ChannelTrack::~ChannelTrack() {
    close();
    fclose(spool_);
}

void ChannelTrack::warning(const char* message) {
    if (strcmp(message, "generating unrealistic large pause") != 0)
        LabelledWriter::warning(message);
}

int ChannelTrack::copyto(SmfWriter& out, uint64_t end) {
    // Every event came with its time, so the delta that waits is 0 unless an event could
    // not be written; dropped, it moves to the output's end of track, and the file's own
    // end is the four bytes left out of the copy.
    dropdelta();
    const uint64_t last = gettime();
    if (!close())
        return -1;
    long size = -1;
    if (fseek(spool_, 0, SEEK_END) == 0)
        size = ftell(spool_);
    if (size < TRACKDATA + ENDOFTRACK || fseek(spool_, TRACKDATA, SEEK_SET) != 0) {
        showspoolerror(errno);
        return -1;
    }
    static uint8_t block[COPYBLOCK];
    long left = size - TRACKDATA - ENDOFTRACK;
    int ok = 1;
    out.trackstart();
    while (left > 0) {
        size_t want = left < (long)COPYBLOCK ? (size_t)left : COPYBLOCK;
        size_t got = fread(block, 1, want, spool_);
        if (got != want) {
            showspoolerror(errno);
            ok = 0;
            break;
        }
        out.putbytes((int32_t)got, block);
        left -= (long)got;
    }
    // The output's writer took the events as bytes, so its time stands at the track's
    // start: the end of track comes after them at its distance from the last of them,
    // which end, the conductor's time, never precedes.
    out.settime(end > last ? end - last : 0);
    out.trackend();
    return ok;
}

ChannelSorter::ChannelSorter(const char* name, const char* outname, FILE* f)
    : MergingTool<!SMFDIRECT>(name, outname, f), tracks_(), leftout_(0) {}

ChannelSorter::~ChannelSorter() { releasetracks(); }

int ChannelSorter::header(int format, int ntracks, int division) {
    if (refusemerged(format, ntracks))
        return 0;
    return startoutput(1, division) != nullptr;
}

int ChannelSorter::rawevent(int status, int32_t length, const uint8_t* data) {
    if (status >= 0x80 && status < 0xF0) {
        int channel = status & 0x0F;
        if (tracks_[channel] == nullptr && !opentrack(channel))
            return 1;
        tracks_[channel]->settime(getticks());
        tracks_[channel]->rawevent(status, length, data);
        return 1;
    }
    return MergingTool<!SMFDIRECT>::rawevent(status, length, data);
}

int ChannelSorter::opentrack(int channel) {
    SmfWriter* out = getdest();
    if (out == nullptr || (leftout_ >> channel & 1) != 0)
        return 0;
    FILE* spool = openspool();
    ChannelTrack* t = nullptr;
    if (spool != nullptr) {
        t = new (std::nothrow) ChannelTrack(spool, channel, out->getdivision());
        if (t == nullptr) {
            fclose(spool);
            showlabel(stderr);
            fputs("out of memory\n", stderr);
        }
    }
    if (t == nullptr) {
        showlabel(stderr);
        fprintf(stderr, "channel %d left out: its track could not be made\n", channel + 1);
        leftout_ = (uint16_t)(leftout_ | 1 << channel);
        return 0;
    }
    tracks_[channel] = t;
    setchanneldest(channel, t);
    return 1;
}

int ChannelSorter::endtracks() {
    SmfWriter* out = getdest();
    if (out == nullptr) {
        releasetracks();
        return 1;
    }
    int ok = leftout_ == 0;
    // The conductor has had every delta: its time is the input's end, and its pending delta
    // the time from its last event to there.
    const uint64_t end = out->gettime();
    out->trackend();
    for (ChannelTrack* t : tracks_) {
        if (t != nullptr && t->copyto(*out, end) <= 0)
            ok = 0;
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
