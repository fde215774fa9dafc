/*
 * Turns the events of several input tracks into one output track. runmerger() opens and checks the
 * input, and merge() runs the reader, which calls back into header() first and then into the event
 * methods. header() creates the writer, and the event methods pass their arguments to it or drop
 * the event. writer_ is the shared state: null means that no output exists yet or that it is
 * already complete, and closeoutput() sets it back to null.
 */
#include "tool/mergeseq/merger.h"

#include <cstdio>
#include <cstdlib>

#include "seqfile/extras/forward.h"

const char* outputname = "out.mid";
// The table holds the address of outputname, not its text, so a name given with -o is in the
// variable by the time header() reads it.
const ToolCommand mergecommand = {
    "mergeseq",
    "mergeseq merges the tracks of a midi1 sequence into one midi0 sequence\n"
    "usage: mergeseq [-q] [-o out.mid] midi1fmt.mid\n"
    "-q\tbe quiet\n"
    "-o out.mid\twrites the merged sequence to out.mid\n",
    "-o", &outputname};

// writer_ stays null until header() has accepted the input. The -1 in firstport_ lies below every
// real port number, so port 0 still counts as a port.
ToolMerger::ToolMerger(const char* name, FILE* f)
    : TrackMerger(name, f, 0), writer_(nullptr), firstport_(-1), portwarned_(0), prefixwarned_(0) {}

ToolMerger::~ToolMerger() { delete writer_; }

// status only ever goes from 0 to 1: the output is completed even after a failed run, and a close
// that works does not hide the earlier failure.
int ToolMerger::merge() {
    int status = 0;
    // A fault the reader reports ends the program in error(), and header() has given the
    // message of a refusal; without an output, nothing more is said. With one, this is the
    // path of a reading stage that stopped without a report, a failure all the same.
    if (!run()) {
        if (writer_ != nullptr)
            showreadstopped(*this);
        status = 1;
    }
    if (!closeoutput())
        status = 1;
    if (status == 0)
        showprogress(100);
    return status;
}

// Having no writer counts as success, so a refused input is not also taken for a write failure,
// and a call after the output is complete changes nothing.
int ToolMerger::closeoutput() {
    if (writer_ == nullptr)
        return 1;
    // The writer ends the one track with the delta that remained after the last event
    // written, so the track lasts until the latest time of any input track.
    int ok = writer_->close();
    // The result of close() is taken before the object is gone. Without the null, the destructor
    // would delete the writer a second time.
    delete writer_;
    writer_ = nullptr;
    return ok;
}

// A return of 0 makes run() fail. The refusals come before createoutput(), so a file that already
// has the name outputname is left alone.
int ToolMerger::header(int format, int ntracks, int division) {
    if (format == 2) {
        fputs(
            "This file is midi format 2: its tracks are separate sequences; splitseq "
            "splits them.\n",
            stderr);
        return 0;
    }
    if (ntracks == 0) {
        fputs("This file has no tracks.\n", stderr);
        return 0;
    }
    // The limit itself is allowed: exactly MAXTRACKS tracks are merged. Format 0 passes too, and
    // its track is copied the same way.
    if (ntracks > MAXTRACKS) {
        fprintf(stderr, "This file has %d tracks; mergeseq merges at most %d.\n", ntracks,
                MAXTRACKS);
        return 0;
    }
    writer_ = createoutput(getfile(), outputname);
    if (writer_ == nullptr)
        return 0;
    // division is passed on unchanged because the deltas are too: a beat of 480 ticks in the input
    // must stay 480 ticks in the output.
    writer_->header(0, 1, division);
    writer_->trackstart();
    return 1;
}

// Time is passed on even if the event after it is dropped. With 10 ticks before a port event and 5
// more before the next note, the writer receives 15 ticks ahead of that note, so the note keeps
// its place.
int ToolMerger::deltatime(uint32_t ticks) {
    return forwardto<&SmfWriter::deltatime>(writer_, ticks);
}

// Each forwarder hands its arguments unchanged to the writer operation of the same name;
// writer_ is set from merge() on, before the first callback.
int ToolMerger::rawevent(int status, int32_t length, const uint8_t* data) {
    return forwardto<&SmfWriter::rawevent>(writer_, status, length, data);
}

int ToolMerger::metaevent(int type, int32_t length, const uint8_t* data) {
    return forwardto<&SmfWriter::metaevent>(writer_, type, length, data);
}

int ToolMerger::textevent(int type, int32_t length, const char*, const uint8_t* data) {
    return forwardto<&SmfWriter::textevent>(writer_, type, length, (const char*)data);
}

// The 1 lets the merge go on. If one track ends at tick 100 and another at 400, forwarding the
// first end would end the output track 300 ticks early.
int ToolMerger::endoftrack() { return 1; }

int ToolMerger::channelprefix(int) {
    if (!prefixwarned_) {
        prefixwarned_ = 1;
        warning("channel prefix left out: the merged track cannot keep the channels it names");
    }
    return 1;
}

int ToolMerger::port(int port) {
    // The first port is only remembered. Ports 0, 0, 1, 2 set firstport_ to 0, pass the second 0
    // in silence, warn at 1 and stay silent at 2.
    if (firstport_ < 0) {
        firstport_ = (int16_t)port;
    } else if (port != firstport_ && !portwarned_) {
        portwarned_ = 1;
        warning("tracks on more than one port: port events left out, all play on one port");
    }
    return 1;
}

int ToolMerger::seqnumber(int number) { return forwardto<&SmfWriter::seqnumber>(writer_, number); }

int ToolMerger::smpteoffset(int hours, int minutes, int seconds, int frames, int fractions) {
    return forwardto<&SmfWriter::smpteoffset>(writer_, hours, minutes, seconds, frames, fractions);
}

int ToolMerger::timesig(int numerator, int denom, int clocks, int thirtyseconds) {
    return forwardto<&SmfWriter::timesig>(writer_, numerator, denom, clocks, thirtyseconds);
}

int ToolMerger::tempo(uint32_t msperbeat) {
    return forwardto<&SmfWriter::tempo>(writer_, msperbeat);
}

int ToolMerger::keysig(int sharps, int minor) {
    return forwardto<&SmfWriter::keysig>(writer_, sharps, minor);
}

// Channel numbers stay as they are, so input tracks that use the same channel also share its
// program and controller settings in the merged track.
int ToolMerger::program(int channel, int program) {
    return forwardto<&SmfWriter::program>(writer_, channel, program);
}

int ToolMerger::control(int channel, int controller, int value) {
    return forwardto<&SmfWriter::control>(writer_, channel, controller, value);
}

int ToolMerger::bankselect(int channel, int value) {
    return forwardto<&SmfWriter::bankselect>(writer_, channel, value);
}

int ToolMerger::modulation(int channel, int value) {
    return forwardto<&SmfWriter::modulation>(writer_, channel, value);
}

int ToolMerger::breath(int channel, int value) {
    return forwardto<&SmfWriter::breath>(writer_, channel, value);
}

int ToolMerger::foot(int channel, int value) {
    return forwardto<&SmfWriter::foot>(writer_, channel, value);
}

int ToolMerger::portamentotime(int channel, int value) {
    return forwardto<&SmfWriter::portamentotime>(writer_, channel, value);
}

int ToolMerger::dataentry(int channel, int value) {
    return forwardto<&SmfWriter::dataentry>(writer_, channel, value);
}

int ToolMerger::volume(int channel, int value) {
    return forwardto<&SmfWriter::volume>(writer_, channel, value);
}

int ToolMerger::pan(int channel, int value) {
    return forwardto<&SmfWriter::pan>(writer_, channel, value);
}

int ToolMerger::expression(int channel, int value) {
    return forwardto<&SmfWriter::expression>(writer_, channel, value);
}

int ToolMerger::banklsb(int channel, int value) {
    return forwardto<&SmfWriter::banklsb>(writer_, channel, value);
}

int ToolMerger::sustain(int channel, int value) {
    return forwardto<&SmfWriter::sustain>(writer_, channel, value);
}

int ToolMerger::reverb(int channel, int value) {
    return forwardto<&SmfWriter::reverb>(writer_, channel, value);
}

int ToolMerger::chorus(int channel, int value) {
    return forwardto<&SmfWriter::chorus>(writer_, channel, value);
}

int ToolMerger::dataincrement(int channel, int value) {
    return forwardto<&SmfWriter::dataincrement>(writer_, channel, value);
}

int ToolMerger::datadecrement(int channel, int value) {
    return forwardto<&SmfWriter::datadecrement>(writer_, channel, value);
}

int ToolMerger::noteon(int channel, int note, int velocity) {
    return forwardto<&SmfWriter::noteon>(writer_, channel, note, velocity);
}

int ToolMerger::noteoff(int channel, int note, int velocity) {
    return forwardto<&SmfWriter::noteoff>(writer_, channel, note, velocity);
}

int ToolMerger::pitchbend(int channel, int value) {
    return forwardto<&SmfWriter::pitchbend>(writer_, channel, value);
}

int ToolMerger::keypressure(int channel, int note, int pressure) {
    return forwardto<&SmfWriter::keypressure>(writer_, channel, note, pressure);
}

int ToolMerger::chanpressure(int channel, int pressure) {
    return forwardto<&SmfWriter::chanpressure>(writer_, channel, pressure);
}

int ToolMerger::songposition(int position) {
    return forwardto<&SmfWriter::songposition>(writer_, position);
}

int ToolMerger::songselect(int song) { return forwardto<&SmfWriter::songselect>(writer_, song); }

int ToolMerger::tunerequest() { return forwardto<&SmfWriter::tunerequest>(writer_); }

int ToolMerger::timingclock() { return forwardto<&SmfWriter::timingclock>(writer_); }

int ToolMerger::songstart() { return forwardto<&SmfWriter::songstart>(writer_); }

int ToolMerger::songcontinue() { return forwardto<&SmfWriter::songcontinue>(writer_); }

int ToolMerger::songstop() { return forwardto<&SmfWriter::songstop>(writer_); }

int ToolMerger::activesensing() { return forwardto<&SmfWriter::activesensing>(writer_); }

int ToolMerger::sysex(int32_t length, const uint8_t* data) {
    return forwardto<&SmfWriter::sysex>(writer_, length, data);
}

int ToolMerger::xgreset() { return forwardto<&SmfWriter::xgreset>(writer_); }

int ToolMerger::gmreset() { return forwardto<&SmfWriter::gmreset>(writer_); }

int ToolMerger::gsreset() { return forwardto<&SmfWriter::gsreset>(writer_); }

int ToolMerger::gsexit() { return forwardto<&SmfWriter::gsexit>(writer_); }

int ToolMerger::error(const char* message) {
    // The output keeps the events merged so far and gets its end-of-track event and
    // lengths, so no malformed file is left behind.
    closeoutput();
    showreaderror(message);
    quit(1);
    return 0;  // an override of quit() may not be declared to end the program
}

int ToolMerger::progress(int percent) {
    if (percent < 100)
        showprogress(percent);
    return 1;
}

// exit() destroys no local objects and does not return to runmerger(), so the output has to be
// completed before this call, as error() does.
void ToolMerger::quit(int status) {
    fflush(stdout);
    exit(status);
}

int runmerger() {
    FILE* f = fopen(inputname, "rb");
    if (f == nullptr) {
        perror(inputname);
        return 1;
    }
    // Stays 1 if checkinput() refuses the input, since merge() then does not run.
    int status = 1;
    {
        // The inner block destroys the merger before fclose(), so the reader does not outlive the
        // stream it reads from.
        ToolMerger merger(inputname, f);
        if (checkinput(merger, inputname))
            status = merger.merge();
    }
    fclose(f);
    return status;
}
