#include "tool/splitseq/splitseq.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool/splitseq/tempomap.h"

const char* outprefix = "out";
int tempomap = 0;
static const char* outputdir = nullptr;
const ToolCommand splitcommand = {
    "splitseq",
    "splitseq splits midi2 sequences, or midi1 ones with -tempomap, into some midi0 sequences\n"
    "usage: splitseq [-q] [-prefix out | -d DIR] [-tempomap] midi2fmt.mid...\n"
    "-q\tbe quiet\n"
    "-prefix out\tuses out as prefix for output filenames out*.mid\n"
    "-d DIR\twrites track N of each sequence to DIR under its input's name, as NAME_N.mid\n"
    "-tempomap\tcopies the tempo map of a midi1 sequence into every track, from all its tracks\n",
    "-prefix",
    &outprefix,
    "-tempomap",
    &tempomap,
    &outputdir,
    nullptr,
    false,
    nullptr,
    false,
    nullptr,
    true};

TrackSplitter::TrackSplitter(const char* name)
    : ToolReader<SmfReader>(name, nullptr, 0), outname_() {}

int TrackSplitter::header(int format, int, int) {
    if (format != 2) {
        showlabel(stderr);
        fprintf(stderr, "This file is not midi format 2. Its format %d.\n", format);
        // What splits it instead: the option for format 1, the tool that opens up format 0.
        showlabel(stderr);
        if (format == 1)
            fputs("splitseq -tempomap splits it into one playable file per track.\n", stderr);
        else
            fputs("chanseq puts each channel of it on a track of its own.\n", stderr);
        quit(1);
    }
    return 1;
}

// The output name of track into name: 1, or 0 when it does not fit.
static int outputname(char (&name)[256], int track) {
    int len = snprintf(name, sizeof name, "%s%d.mid", outprefix, track);
    return len >= 0 && len < (int)sizeof name;
}

int TrackSplitter::trackstart(int track, uint32_t, int) {
    // In a run over a folder (a label set), the names of all the tracks are claimed before
    // the first is written, so that an input refused there leaves no part of itself. A name
    // that does not fit is refused at its own track.
    for (int t = 1; track == 1 && getlabel() != nullptr && t <= ntracks_; t++) {
        if (outputname(outname_, t) && !claimoutput(outname_)) {
            quit(1);
            return 0;
        }
    }
    if (!outputname(outname_, track)) {
        outname_[0] = 0;
        showlabel(stderr);
        fputs("output file name too long\n", stderr);
        quit(1);
        return 0;
    }
    SmfWriter* out = createoutput(getfile(), outname_);
    if (out == nullptr) {
        quit(1);
        return 0;
    }
    madeoutput(outname_);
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
    // In a run of several inputs, as the other tools report a fault; curtrack_ is 0 in the
    // header.
    if (getlabel() == nullptr)
        printf("// error: %s\n", message);
    else if (curtrack_ == 0)
        fprintf(stderr, "%s: %s\n", getlabel(), message);
    else
        fprintf(stderr, "%s: %s in track %d at byte %ld\n", getlabel(), message, curtrack_,
                (long)geteventpos());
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

int runsplit(FILE* in, const char* output) {
    SEQFILE_REQUIRE(in == nullptr);
    // Into a folder, the outputs of each input are named DIR/BASE_N.mid.
    static std::string stem;
    if (outputdir != nullptr) {
        stem = std::string(output) + "_";
        outprefix = stem.c_str();
    }
    // Both keep the contract of a callback inside a run, so their decoder is bound.
    if (tempomap) {
        SmfBound<TempoSplitter> splitter(inputname);
        return splitter.split();
    }
    SmfBound<TrackSplitter> splitter(inputname);
    return splitter.split();
}
