/*
 * Writes each track of a format-2 input to a file of its own while the input is being read.
 * runsplitter() checks the input and runs the reader, which calls header() and then, for each
 * track, trackstart(), the event methods and trackend(). The methods share the file-level state:
 * curwriter is the open track file, set by trackstart() and cleared by closeoutput(), and
 * outputfailed collects write failures for the exit status. A reported fault leaves through
 * error(), which completes the open file before the program ends.
 */
#include "tool/splitseq/splitter.h"

#include <cstdio>
#include <cstdlib>

#include "seqfile/extras/forward.h"

const char* outprefix = "out";
int tempomap = 0;
// The table holds the addresses of outprefix and tempomap, so the command line has to be parsed
// before the run, when trackstart() reads the prefix.
const ToolCommand splitcommand = {
    "splitseq",
    "splitseq splits midi2 sequences, or midi1 ones with -tempomap, into some midi0 sequences\n"
    "usage: splitseq [-q] [-prefix out] [-tempomap] midi2fmt.mid\n"
    "-q\tbe quiet\n"
    "-prefix out\tuses out as prefix for output filenames out*.mid\n"
    "-tempomap\tcopies the tempo map of a midi1 sequence into every track\n",
    "-prefix",
    &outprefix,
    "-tempomap",
    &tempomap};
SmfWriter* curwriter = nullptr;
char outname[256] = "";
// Nothing sets this back to 0: if the file of track 2 fails and track 3 is written well, the exit
// status is still 1.
int outputfailed = 0;

// Does nothing when no track file is open, so trackend(), error() and the end of runsplitter() can
// all call it without knowing whether another has done so.
void closeoutput() {
    if (curwriter == nullptr)
        return;
    if (!curwriter->close())
        outputfailed = 1;
    // Without the null, the call at the end of runsplitter() would use the deleted writer of the
    // last track.
    delete curwriter;
    curwriter = nullptr;
}

// No stream is passed, so the reader opens name itself; runsplitter() finds out from getfile()
// whether that worked.
TrackSplitter::TrackSplitter(const char* name) : SmfReader(name, nullptr, 0) {}

// The division given here is not kept: trackstart() takes it from unitsperbeat_ for each output.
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
    int len = snprintf(outname, sizeof outname, "%s%d.mid", outprefix, track);
    // snprintf() returns the length the whole name needs without its ending null. Prefix "out" and
    // track 3 give "out3.mid" and 8, which fits; 256 or more means the name was cut, so the
    // longest name allowed has 255 characters. A negative value is a formatting error.
    if (len < 0 || len >= (int)sizeof outname) {
        outname[0] = 0;
        fputs("output file name too long\n", stderr);
        quit(1);
        return 0;
    }
    curwriter = createoutput(getfile(), outname);
    // An output that cannot be created ends the whole run, not just this track; files of earlier
    // tracks are already complete and stay.
    if (curwriter == nullptr) {
        quit(1);
        return 0;
    }
    curwriter->header(0, 1, unitsperbeat_);
    curwriter->trackstart();
    // 500000 microseconds per beat is 120 beats per minute (60,000,000 / 500,000), the MIDI
    // default. It comes before the track's own events, so a tempo event in the track replaces it
    // from its own time on.
    curwriter->tempo(500000);
    return 1;
}

// The end of the track has to be written before the file is closed. A failed close is only noted
// in outputfailed and 1 is returned, so the remaining tracks are still split.
int TrackSplitter::trackend(int) {
    curwriter->trackend();
    closeoutput();
    return 1;
}

// Each forwarder hands its arguments unchanged to the writer operation of the same name.
// The reader calls them only between trackstart() and trackend(), so curwriter is set, as
// forwardto needs.
int TrackSplitter::deltatime(uint32_t ticks) {
    return forwardto<&SmfWriter::deltatime>(curwriter, ticks);
}

int TrackSplitter::metaevent(int type, int32_t length, const uint8_t* data) {
    return forwardto<&SmfWriter::metaevent>(curwriter, type, length, data);
}

int TrackSplitter::textevent(int type, int32_t length, const char*, const uint8_t* data) {
    return forwardto<&SmfWriter::textevent>(curwriter, type, length, (const char*)data);
}

int TrackSplitter::endoftrack() { return 1; }

int TrackSplitter::timesig(int numerator, int denom, int clocks, int thirtyseconds) {
    return forwardto<&SmfWriter::timesig>(curwriter, numerator, denom, clocks, thirtyseconds);
}

int TrackSplitter::tempo(uint32_t msperbeat) {
    return forwardto<&SmfWriter::tempo>(curwriter, msperbeat);
}

int TrackSplitter::program(int channel, int program) {
    return forwardto<&SmfWriter::program>(curwriter, channel, program);
}

int TrackSplitter::control(int channel, int controller, int value) {
    return forwardto<&SmfWriter::control>(curwriter, channel, controller, value);
}

int TrackSplitter::bankselect(int channel, int value) {
    return forwardto<&SmfWriter::bankselect>(curwriter, channel, value);
}

int TrackSplitter::modulation(int channel, int value) {
    return forwardto<&SmfWriter::modulation>(curwriter, channel, value);
}

int TrackSplitter::breath(int channel, int value) {
    return forwardto<&SmfWriter::breath>(curwriter, channel, value);
}

int TrackSplitter::foot(int channel, int value) {
    return forwardto<&SmfWriter::foot>(curwriter, channel, value);
}

int TrackSplitter::portamentotime(int channel, int value) {
    return forwardto<&SmfWriter::portamentotime>(curwriter, channel, value);
}

int TrackSplitter::dataentry(int channel, int value) {
    return forwardto<&SmfWriter::dataentry>(curwriter, channel, value);
}

int TrackSplitter::volume(int channel, int value) {
    return forwardto<&SmfWriter::volume>(curwriter, channel, value);
}

int TrackSplitter::pan(int channel, int value) {
    return forwardto<&SmfWriter::pan>(curwriter, channel, value);
}

int TrackSplitter::expression(int channel, int value) {
    return forwardto<&SmfWriter::expression>(curwriter, channel, value);
}

int TrackSplitter::banklsb(int channel, int value) {
    return forwardto<&SmfWriter::banklsb>(curwriter, channel, value);
}

int TrackSplitter::sustain(int channel, int value) {
    return forwardto<&SmfWriter::sustain>(curwriter, channel, value);
}

int TrackSplitter::reverb(int channel, int value) {
    return forwardto<&SmfWriter::reverb>(curwriter, channel, value);
}

int TrackSplitter::chorus(int channel, int value) {
    return forwardto<&SmfWriter::chorus>(curwriter, channel, value);
}

int TrackSplitter::dataincrement(int channel, int value) {
    return forwardto<&SmfWriter::dataincrement>(curwriter, channel, value);
}

int TrackSplitter::datadecrement(int channel, int value) {
    return forwardto<&SmfWriter::datadecrement>(curwriter, channel, value);
}

int TrackSplitter::noteon(int channel, int note, int velocity) {
    return forwardto<&SmfWriter::noteon>(curwriter, channel, note, velocity);
}

int TrackSplitter::noteoff(int channel, int note, int velocity) {
    return forwardto<&SmfWriter::noteoff>(curwriter, channel, note, velocity);
}

int TrackSplitter::pitchbend(int channel, int value) {
    return forwardto<&SmfWriter::pitchbend>(curwriter, channel, value);
}

int TrackSplitter::keypressure(int channel, int note, int pressure) {
    return forwardto<&SmfWriter::keypressure>(curwriter, channel, note, pressure);
}

int TrackSplitter::chanpressure(int channel, int pressure) {
    return forwardto<&SmfWriter::chanpressure>(curwriter, channel, pressure);
}

int TrackSplitter::songposition(int position) {
    return forwardto<&SmfWriter::songposition>(curwriter, position);
}

int TrackSplitter::songselect(int song) {
    return forwardto<&SmfWriter::songselect>(curwriter, song);
}

int TrackSplitter::tunerequest() { return forwardto<&SmfWriter::tunerequest>(curwriter); }

int TrackSplitter::timingclock() { return forwardto<&SmfWriter::timingclock>(curwriter); }

int TrackSplitter::songstart() { return forwardto<&SmfWriter::songstart>(curwriter); }

int TrackSplitter::songcontinue() { return forwardto<&SmfWriter::songcontinue>(curwriter); }

int TrackSplitter::songstop() { return forwardto<&SmfWriter::songstop>(curwriter); }

int TrackSplitter::activesensing() { return forwardto<&SmfWriter::activesensing>(curwriter); }

int TrackSplitter::sysex(int32_t length, const uint8_t* data) {
    return forwardto<&SmfWriter::sysex>(curwriter, length, data);
}

int TrackSplitter::error(const char* message) {
    // The interrupted track's file keeps the events read so far and gets its end-of-track
    // event and lengths, so no malformed file is left behind.
    closeoutput();
    showreaderror(message);
    quit(1);
    return 0;  // an override of quit() may not be declared to end the program
}

// Every percentage is shown, 100 included, and the 1 lets reading go on.
int TrackSplitter::progress(int percent) {
    showprogress(percent);
    return 1;
}

// exit() does not return to runsplitter() or destroy the caller's local objects, so an open track
// file has to be closed before this call.
void TrackSplitter::quit(int status) {
    fflush(stdout);
    exit(status);
}

int runsplitter(TrackSplitter& splitter) {
    if (splitter.getfile() == nullptr) {
        // The input was opened when the splitter was constructed. perror() comes before any other
        // call here because it prints the reason held in errno, which a later call could change.
        perror(inputname);
        return 1;
    }
    // Refusing here leaves no output behind, since the first file is created in trackstart(),
    // during run().
    if (!checkinput(splitter, inputname))
        return 1;
    int status = 0;
    // A fault the reader reports ends the program in error(); this is the path of a
    // reading stage that stopped without a report, and it is a failure all the same.
    if (!splitter.run()) {
        showreadstopped(splitter);
        status = 1;
    }
    // A track that reading left open without a report still gets a complete file.
    closeoutput();
    // Tested only after the last closeoutput(), because that call can set it too.
    if (outputfailed)
        status = 1;
    return status;
}
