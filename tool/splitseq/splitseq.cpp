#include "tool/splitseq/splitseq.h"

#include <cstdio>
#include <cstdlib>

#include "tool/splitseq/tempomap.h"

const char* outprefix = "out";
int tempomap = 0;
const ToolCommand splitcommand = {
    "splitseq",
    "splitseq splits midi2 sequences, or midi1 ones with -tempomap, into some midi0 sequences\n"
    "usage: splitseq [-q] [-prefix out] [-tempomap] midi2fmt.mid\n"
    "-q\tbe quiet\n"
    "-prefix out\tuses out as prefix for output filenames out*.mid\n"
    "-tempomap\tcopies the tempo map of a midi1 sequence into every track, from all its tracks\n",
    "-prefix",
    &outprefix,
    "-tempomap",
    &tempomap};

TrackSplitter::TrackSplitter(const char* name)
    : ToolReader<SmfReader>(name, nullptr, 0), outname_() {}

int TrackSplitter::header(int format, int, int) {
    if (format != 2) {
        fprintf(stderr, "This file is not midi format 2. Its format %d.\n", format);
        // Format 1 is what users mostly have; a format-0 file is one track already.
        if (format == 1)
            fputs("splitseq -tempomap splits it into one playable file per track.\n", stderr);
        quit(1);
    }
    return 1;
}

int TrackSplitter::trackstart(int track, uint32_t, int) {
    int len = snprintf(outname_, sizeof outname_, "%s%d.mid", outprefix, track);
    if (len < 0 || len >= (int)sizeof outname_) {
        outname_[0] = 0;
        fputs("output file name too long\n", stderr);
        quit(1);
        return 0;
    }
    SmfWriter* out = createoutput(getfile(), outname_);
    if (out == nullptr) {
        quit(1);
        return 0;
    }
    setdest(out);
    out->header(0, 1, unitsperbeat_);
    out->trackstart();
    out->tempo(500000);
    return 1;
}

int TrackSplitter::trackend(int) {
    getdest()->trackend();
    closeoutput();
    return 1;
}

int TrackSplitter::endoftrack() { return 1; }

int TrackSplitter::keysig(int, int) { return 1; }

int TrackSplitter::seqnumber(int) { return 1; }

int TrackSplitter::smpteoffset(int, int, int, int, int) { return 1; }

int TrackSplitter::channelprefix(int) { return 1; }

int TrackSplitter::port(int) { return 1; }

int TrackSplitter::xgreset() { return 1; }

int TrackSplitter::gmreset() { return 1; }

int TrackSplitter::gsreset() { return 1; }

int TrackSplitter::gsexit() { return 1; }

int TrackSplitter::progress(int percent) {
    showprogress(percent);
    return 1;
}

int TrackSplitter::error(const char* message) {
    closeoutput();
    printf("// error: ");
    showlabel(stdout);
    printf("%s\n", message);
    quit(1);
    return 0;  // an override of quit() may not be declared to end the program
}

int TrackSplitter::split() {
    if (!inputok())
        return 1;
    int status = 0;
    // A fault the reader reports ends the program in error(); this is the path of a
    // reading stage that stopped without a report, and it is a failure all the same.
    if (!run()) {
        showstopped();
        status = 1;
    }
    // A track that reading left open without a report still gets a complete file.
    closeoutput();
    if (getoutputfailed())
        status = 1;
    return status;
}

int runsplitter() {
    if (!checkinputname(inputname))
        return 1;
    // Both keep the contract of a callback inside a run, so their decoder is bound.
    if (tempomap) {
        SmfBound<TempoSplitter> splitter(inputname);
        return splitter.split();
    }
    SmfBound<TrackSplitter> splitter(inputname);
    return splitter.split();
}
