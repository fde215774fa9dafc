#include "tool/mergeseq/mergeseq.h"

#include <cstdio>
#include <cstdlib>

const char* outputname = "out.mid";
const ToolCommand mergecommand = {
    "mergeseq",
    "mergeseq merges the tracks of a midi1 sequence into one midi0 sequence\n"
    "usage: mergeseq [-q] [-o out.mid] midi1fmt.mid\n"
    "-q\tbe quiet\n"
    "-o out.mid\twrites the merged sequence to out.mid\n",
    "-o", &outputname};

// The merger's own limit on the number of tracks.
static const unsigned MAXTRACKS = 255;

// The percentage is recomputed once per this many distinct times, so that its sum over
// all tracks costs less than one step per time.
static const uint32_t PROGRESSSTRIDE = 256;

ToolMerger::ToolMerger(const char* name, FILE* f)
    : ToolReader<TrackMerger>(name, f, 0),
      tracksbytes_(0),
      untilshow_(0),
      shown_(-1),
      firstport_(-1),
      portwarned_(0),
      prefixwarned_(0) {}

ToolMerger::~ToolMerger() {}

int ToolMerger::merge() {
    SmfWriter* out = createoutput(getfile(), outputname);
    if (out == nullptr)
        return 1;
    setdest(out);
    out->header(0, 1, unitsperbeat_);
    out->trackstart();
    int status = 0;
    // A fault the reader reports ends the program in error(); this is the path of a
    // reading stage that stopped without a report, and it is a failure all the same.
    if (!run()) {
        showreadstopped(*this);
        status = 1;
    }
    // The writer ends the one track with the delta that remained after the last event
    // written, so the track lasts until the latest time of any input track.
    if (!closeoutput())
        status = 1;
    if (status == 0)
        showprogress(100);
    return status;
}

void ToolMerger::showmerged() {
    if (ntracks_ < 2 || tracksbytes_ <= 0)
        return;
    int64_t left = 0;
    for (int i = 0; i < ntracks_; i++) {
        if (!finished_[i])
            left += chunkend_[i] - nextpos_[i];
    }
    int64_t percent = (tracksbytes_ - left) * 100 / tracksbytes_;
    if (percent > 99)
        percent = 99;
    if (percent != shown_) {
        shown_ = (int16_t)percent;
        showprogress(shown_);
    }
}

// The merger announces every track before the first event, so the total is known when
// the first percentage is computed.
int ToolMerger::trackstart(int, uint32_t length, int) {
    tracksbytes_ += length;
    return 1;
}

int ToolMerger::header(int format, int ntracks, int division) {
    return TrackMerger::header(format, ntracks, division);
}

int ToolMerger::trackend(int track) { return TrackMerger::trackend(track); }

int ToolMerger::deltatime(uint32_t ticks) {
    if (untilshow_-- == 0) {
        untilshow_ = PROGRESSSTRIDE - 1;
        showmerged();
    }
    return ToolReader<TrackMerger>::deltatime(ticks);
}

int ToolMerger::endoftrack() { return 1; }

int ToolMerger::channelprefix(int) {
    if (!prefixwarned_) {
        prefixwarned_ = 1;
        warning("channel prefix left out: the merged track cannot keep the channels it names");
    }
    return 1;
}

int ToolMerger::port(int port) {
    if (firstport_ < 0) {
        firstport_ = (int16_t)port;
    } else if (port != firstport_ && !portwarned_) {
        portwarned_ = 1;
        warning("tracks on more than one port: port events left out, all play on one port");
    }
    return 1;
}

int ToolMerger::progress(int percent) {
    if (percent < 100 && percent != shown_) {
        shown_ = (int16_t)percent;
        showprogress(percent);
    }
    return 1;
}

// A plain reader whose error() prints as the tool's does, for checkheader().
class HeaderCheck : public SmfReader {
public:
    explicit HeaderCheck(FILE* f) : SmfReader(inputname, f, 0) {}
    int error(const char* message) override {
        showreaderror(message);
        return 0;
    }
    // The exit status when the input cannot be merged, after its message; else 0.
    int check() {
        if (!readheader())
            return 1;
        if (format_ == 2) {
            fputs(
                "This file is midi format 2: its tracks are separate sequences; splitseq "
                "splits them.\n",
                stderr);
            return 1;
        }
        unsigned count = ntracks_;
        if (count == 0) {
            fputs("This file has no tracks.\n", stderr);
            return 1;
        }
        if (count > MAXTRACKS) {
            fprintf(stderr, "This file has %u tracks; mergeseq merges at most %u.\n", count,
                    MAXTRACKS);
            return 1;
        }
        return 0;
    }
};

int checkheader(FILE* in) {
    HeaderCheck header(in);
    if (!checkinput(header, inputname))
        return 1;
    return header.check();
}

int runmerger() {
    FILE* f = openinput();
    if (f == nullptr)
        return 1;
    int status = checkheader(f);
    if (status == 0) {
        ToolMerger merger(inputname, f);
        status = merger.merge();
    }
    fclose(f);
    return status;
}
