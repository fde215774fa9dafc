#include "tool/mergeseq/mergeseq.h"

#include <cstdio>
#include <cstdlib>

const char* outputname = "out.mid";
static const char* outputdir = nullptr;
const ToolCommand mergecommand = {
    "mergeseq",
    "mergeseq merges the tracks of a midi1 sequence into one midi0 sequence\n"
    "usage: mergeseq [-q] [-o out.mid] midi1fmt.mid\n"
    "-q\tbe quiet\n"
    "-o out.mid\twrites the merged sequence to out.mid\n"
    "-d DIR\twrites each merged sequence to DIR under its input's name\n",
    "-o", &outputname, &outputdir};

ToolMerger::ToolMerger(const char* name, FILE* f)
    : ToolReader<TrackMerger>(name, f, 0), firstport_(-1), portwarned_(0), prefixwarned_(0) {}

ToolMerger::~ToolMerger() {}

int ToolMerger::merge() {
    if (getfile() == nullptr) {
        perror(inputname);
        return 1;
    }
    if (!checkinput(*this, inputname))
        return 1;
    int status = 0;
    // A fault the reader reports ends the program in error(), and header() has given the
    // message of a refusal; without an output, nothing more is said. With one, this is the
    // path of a reading stage that stopped without a report, a failure all the same.
    if (!run()) {
        if (getdest() != nullptr)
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

int ToolMerger::header(int format, int ntracks, int division) {
    if (format == 2) {
        showlabel(stderr);
        fputs(
            "This file is midi format 2: its tracks are separate sequences; splitseq "
            "splits them.\n",
            stderr);
        return 0;
    }
    if (ntracks == 0) {
        showlabel(stderr);
        fputs("This file has no tracks.\n", stderr);
        return 0;
    }
    if (ntracks > MAXTRACKS) {
        showlabel(stderr);
        fprintf(stderr, "This file has %d tracks; mergeseq merges at most %d.\n", ntracks,
                MAXTRACKS);
        return 0;
    }
    SmfWriter* out = createoutput(getfile(), outputname);
    if (out == nullptr)
        return 0;
    setdest(out);
    out->header(0, 1, division);
    out->trackstart();
    return 1;
}

int ToolMerger::trackstart(int track, uint32_t length, int channel) {
    return TrackMerger::trackstart(track, length, channel);
}

int ToolMerger::trackend(int track) { return TrackMerger::trackend(track); }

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
    if (percent < 100)
        showprogress(percent);
    return 1;
}

int runmerger(FILE* in, const char* output) {
    outputname = output;
    ToolMerger merger(inputname, in);
    return merger.merge();
}
