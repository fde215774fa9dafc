/*
 * Turns each track of a format-2 MIDI input into a file of its own, with the reader's callbacks
 * passing events on to one writer. header() refuses other formats, trackstart() names and opens
 * the output, the forwarders fill it, and trackend() finishes and closes it. The current writer,
 * its file name and the failure flag are globals, so closeoutput() can finish a file from error()
 * as well as from trackend(). Where a callback returns 0, quit() has been called first.
 */
#include "tool/splitter.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <new>

// isinput() falls back on this name when the reader has no open stream.
const char* inputname = nullptr;
const char* outprefix = "out";
int quiet = 0;
SmfWriter* curwriter = nullptr;
char outname[256] = "";
// Nothing here clears it, so one failed file still counts after later tracks succeed.
int outputfailed = 0;

// A second call does nothing, because the pointer is cleared.
void closeoutput() {
    if (curwriter == nullptr)
        return;
    // The result must be taken before the delete, which could not report a failure.
    if (!curwriter->close())
        outputfailed = 1;
    delete curwriter;
    curwriter = nullptr;
}

TrackSplitter::TrackSplitter(const char* name) : SmfReader(name, nullptr, 0) {}

// Only format 2 holds independent sequences; the tracks of a format-1 input play together and
// usually share the tempo events of the first.
int TrackSplitter::header(int format, int, int) {
    if (format != 2) {
        fprintf(stderr, "This file is not midi format 2. Its format %d.\n", format);
        quit(1);
    }
    return 1;
}

// Compares device and inode, not names, so a link or another spelling of the path is caught too.
// With the prefix "out", an input called out2.mid would match at track 2.
int TrackSplitter::isinput() {
    struct stat in, out;
    // The stream being read is what must not be truncated, whatever name reached it.
    if (getfile() != nullptr) {
        if (fstat(fileno(getfile()), &in) != 0)
            return 0;
    } else if (inputname == nullptr || stat(inputname, &in) != 0) {
        return 0;
    }
    // An output that does not exist yet fails stat(), which gives 0 before the unfilled struct is
    // read.
    return stat(outname, &out) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

int TrackSplitter::trackstart(int track, uint32_t, int) {
    // snprintf() returns the length the full name needs, so 256 or more means it was cut. A prefix
    // of 250 characters fits with track 9 (255) but not with track 12 (256).
    int len = snprintf(outname, sizeof outname, "%s%d.mid", outprefix, track);
    if (len < 0 || len >= (int)sizeof outname) {
        outname[0] = 0;
        fputs("output file name too long\n", stderr);
        quit(1);
        return 0;
    }
    // This has to come before the writer is constructed, since that opens the output.
    if (isinput()) {
        fprintf(stderr, "%s: output file is the input file\n", outname);
        quit(1);
        return 0;
    }
    curwriter = new (std::nothrow) SmfWriter(outname);
    if (curwriter == nullptr) {
        fputs("out of memory\n", stderr);
        quit(1);
        return 0;
    }
    if (curwriter->getf() == nullptr) {
        // perror() comes first because the delete could change errno. The writer is dropped
        // directly, as closeoutput() would try to close a file that never opened.
        perror(outname);
        delete curwriter;
        curwriter = nullptr;
        quit(1);
        return 0;
    }
    fprintf(stderr, "writing %s\n", outname);
    // Deltas are forwarded unchanged, so the output needs the input's ticks per beat to keep its
    // timing.
    curwriter->header(0, 1, unitsperbeat_);
    curwriter->trackstart();
    // 500000 microseconds per beat is 120 beats a minute, the MIDI default. It precedes every
    // delta, so a tempo event of the track's own at time 0 comes later and takes over.
    curwriter->tempo(500000);
    return 1;
}

// Relies on a trackstart() that succeeded, as curwriter is not tested for null.
int TrackSplitter::trackend(int) {
    curwriter->trackend();
    closeoutput();
    return 1;
}

// Each forwarder hands its arguments unchanged to the writer operation of the same name.
// The reader calls them only between trackstart() and trackend(), so curwriter is set.
int TrackSplitter::deltatime(uint32_t ticks) {
    curwriter->deltatime(ticks);
    return 1;
}

int TrackSplitter::metaevent(int type, int32_t length, const uint8_t* data) {
    curwriter->metaevent(type, length, data);
    return 1;
}

// The event's name is dropped, since type already identifies it to the writer.
int TrackSplitter::textevent(int type, int32_t length, const char*, const uint8_t* data) {
    curwriter->textevent(type, length, (const char*)data);
    return 1;
}

// Writes nothing, because trackend() ends the track and forwarding this would end it twice.
int TrackSplitter::endoftrack() { return 1; }

int TrackSplitter::timesig(int numerator, int denom, int clocks, int thirtyseconds) {
    curwriter->timesig(numerator, denom, clocks, thirtyseconds);
    return 1;
}

// Despite its name, msperbeat counts microseconds, like the 500000 in trackstart().
int TrackSplitter::tempo(uint32_t msperbeat) {
    curwriter->tempo(msperbeat);
    return 1;
}

int TrackSplitter::program(int channel, int program) {
    curwriter->program(channel, program);
    return 1;
}

int TrackSplitter::control(int channel, int controller, int value) {
    curwriter->control(channel, controller, value);
    return 1;
}

int TrackSplitter::bankselect(int channel, int value) {
    curwriter->bankselect(channel, value);
    return 1;
}

int TrackSplitter::modulation(int channel, int value) {
    curwriter->modulation(channel, value);
    return 1;
}

int TrackSplitter::breath(int channel, int value) {
    curwriter->breath(channel, value);
    return 1;
}

int TrackSplitter::foot(int channel, int value) {
    curwriter->foot(channel, value);
    return 1;
}

int TrackSplitter::portamentotime(int channel, int value) {
    curwriter->portamentotime(channel, value);
    return 1;
}

int TrackSplitter::dataentry(int channel, int value) {
    curwriter->dataentry(channel, value);
    return 1;
}

int TrackSplitter::volume(int channel, int value) {
    curwriter->volume(channel, value);
    return 1;
}

int TrackSplitter::pan(int channel, int value) {
    curwriter->pan(channel, value);
    return 1;
}

int TrackSplitter::expression(int channel, int value) {
    curwriter->expression(channel, value);
    return 1;
}

int TrackSplitter::banklsb(int channel, int value) {
    curwriter->banklsb(channel, value);
    return 1;
}

int TrackSplitter::sustain(int channel, int value) {
    curwriter->sustain(channel, value);
    return 1;
}

int TrackSplitter::reverb(int channel, int value) {
    curwriter->reverb(channel, value);
    return 1;
}

int TrackSplitter::chorus(int channel, int value) {
    curwriter->chorus(channel, value);
    return 1;
}

int TrackSplitter::dataincrement(int channel, int value) {
    curwriter->dataincrement(channel, value);
    return 1;
}

int TrackSplitter::datadecrement(int channel, int value) {
    curwriter->datadecrement(channel, value);
    return 1;
}

// Velocity is not examined, so a note-on with velocity 0 that arrives here stays a note-on.
int TrackSplitter::noteon(int channel, int note, int velocity) {
    curwriter->noteon(channel, note, velocity);
    return 1;
}

int TrackSplitter::noteoff(int channel, int note, int velocity) {
    curwriter->noteoff(channel, note, velocity);
    return 1;
}

int TrackSplitter::pitchbend(int channel, int value) {
    curwriter->pitchbend(channel, value);
    return 1;
}

int TrackSplitter::keypressure(int channel, int note, int pressure) {
    curwriter->keypressure(channel, note, pressure);
    return 1;
}

int TrackSplitter::chanpressure(int channel, int pressure) {
    curwriter->chanpressure(channel, pressure);
    return 1;
}

int TrackSplitter::songposition(int position) {
    curwriter->songposition(position);
    return 1;
}

int TrackSplitter::songselect(int song) {
    curwriter->songselect(song);
    return 1;
}

int TrackSplitter::tunerequest() {
    curwriter->tunerequest();
    return 1;
}

int TrackSplitter::timingclock() {
    curwriter->timingclock();
    return 1;
}

int TrackSplitter::songstart() {
    curwriter->songstart();
    return 1;
}

int TrackSplitter::songcontinue() {
    curwriter->songcontinue();
    return 1;
}

int TrackSplitter::songstop() {
    curwriter->songstop();
    return 1;
}

int TrackSplitter::activesensing() {
    curwriter->activesensing();
    return 1;
}

int TrackSplitter::sysex(int32_t length, const uint8_t* data) {
    curwriter->sysex(length, data);
    return 1;
}

int TrackSplitter::error(const char* message) {
    // The interrupted track's file keeps the events read so far and gets its end-of-track
    // event and lengths, so no malformed file is left behind.
    closeoutput();
    // Goes to stdout, while the other messages here go to stderr.
    printf("// error: %s\n", message);
    quit(1);
    return 0;  // an override of quit() may not be declared to end the program
}

int TrackSplitter::progress(int percent) {
    // The carriage return lets the next figure overwrite this one, and the padding keeps the width
    // equal: 7 prints as "7  %", as wide as "100%".
    if (!quiet)
        fprintf(stderr, "%-3d%%\r", percent);
    return 1;
}

// exit() neither unwinds the stack nor deletes curwriter, so an open output must be completed
// before this call, as error() does.
void TrackSplitter::quit(int status) {
    fflush(stdout);
    exit(status);
}
