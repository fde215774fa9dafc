#include "tool/chanseq/chanseq.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "seqfile/extras/forward.h"

const char* const CHANUSAGE =
    "chanseq puts each channel of a midi0 sequence on a track of its own\n"
    "usage: chanseq [-q] [-o out.mid] midi0fmt.mid\n"
    "-q\tbe quiet\n"
    "-o out.mid\twrites the midi1 sequence to out.mid\n";

// The merger's own limit on the number of tracks.
static const unsigned MAXTRACKS = 255;

// A delta the writer cannot hold: passed on at this size, it is clipped with the writer's
// warning rather than cut to 32 bits.
static const uint64_t DELTALIMIT = 0x10000000;

static uint32_t clampdelta(uint64_t ticks) {
    return ticks > DELTALIMIT ? (uint32_t)DELTALIMIT : (uint32_t)ticks;
}

// The copy back from a temporary file goes in blocks larger than the writer's buffer, which
// the writer then writes through.
static const size_t COPYBLOCK = 64 * WINDOWSIZE;

ChannelTrack::ChannelTrack(int channel, int division) : SmfWriter(nullptr), start_(0) {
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
}

// The stream must be closed while its buffer, a member, still exists.
ChannelTrack::~ChannelTrack() { close(); }

int ChannelTrack::copyto(SmfWriter& out) {
    if (f_ == nullptr)
        return 0;
    flush();
    if (failed_ != 0)
        return 0;
    // The writer positions the stream afresh on every flush, so it may be moved here.
    streampos_ = -1;
    static uint8_t block[COPYBLOCK];
    int32_t left = filesize_ - start_;
    if (fflush(f_) != 0 || fseek(f_, start_, SEEK_SET) != 0) {
        perror("temporary file");
        return 0;
    }
    while (left > 0) {
        size_t want = (size_t)left < COPYBLOCK ? (size_t)left : COPYBLOCK;
        size_t got = fread(block, 1, want, f_);
        if (got != want) {
            perror("temporary file");
            return 0;
        }
        out.putbytes((int32_t)got, block);
        left -= (int32_t)got;
    }
    return 1;
}

ChannelSorter::ChannelSorter(const char* name, FILE* f, const char* outname)
    : TrackMerger(name, f, 0),
      outname_(outname),
      out_(nullptr),
      tracks_(),
      now_(0),
      last_(),
      shown_(-1),
      firstport_(-1),
      portwarned_(0),
      prefixwarned_(0),
      tempfailed_(0) {}

ChannelSorter::~ChannelSorter() {
    for (ChannelTrack*& t : tracks_) {
        delete t;
        t = nullptr;
    }
    delete out_;
}

int ChannelSorter::sort() {
    out_ = createoutput(getfile(), outname_);
    if (out_ == nullptr)
        return 1;
    // The writer puts the number of tracks it started into the header when it closes.
    out_->header(1, 1, unitsperbeat_);
    out_->trackstart();
    int status = 0;
    // A fault the reader reports ends the program in error(); this is the path of a
    // reading stage that stopped without a report, and it is a failure all the same.
    if (!run()) {
        showreadstopped(*this);
        status = 1;
    }
    if (!finish() || tempfailed_)
        status = 1;
    if (status == 0)
        showprogress(100);
    return status;
}

SmfWriter* ChannelSorter::track(int channel) {
    SEQFILE_REQUIRE(channel >= 0 && channel < 16);
    ChannelTrack* t = tracks_[channel];
    if (t == nullptr) {
        if (tempfailed_)
            return nullptr;
        t = new (std::nothrow) ChannelTrack(channel, unitsperbeat_);
        if (t == nullptr || t->getf() == nullptr) {
            // The output is still completed, without this channel and any later new one;
            // the status says so.
            if (t == nullptr)
                fputs("out of memory\n", stderr);
            else
                perror("temporary file");
            delete t;
            tempfailed_ = 1;
            return nullptr;
        }
        tracks_[channel] = t;
    }
    t->deltatime(clampdelta(now_ - last_[channel]));
    last_[channel] = now_;
    return t;
}

int ChannelSorter::finish() {
    if (out_ == nullptr)
        return 1;
    int ok = 1;
    // The conductor's pending delta is the time from its last event to the end.
    out_->trackend();
    for (int c = 0; c < 16; c++) {
        if (tracks_[c] == nullptr)
            continue;
        out_->trackstart();
        if (!tracks_[c]->copyto(*out_))
            ok = 0;
        out_->deltatime(clampdelta(now_ - last_[c]));
        out_->trackend();
        delete tracks_[c];
        tracks_[c] = nullptr;
    }
    if (!out_->close())
        ok = 0;
    delete out_;
    out_ = nullptr;
    return ok;
}

// Each channel message goes to the writer operation of the same name on its channel's
// track, after the ticks since that track's last event.
template <auto op, typename... Args>
inline int ChannelSorter::tochannel(int channel, Args... args) {
    SmfWriter* t = track(channel);
    return t == nullptr ? 1 : forwardto<op>(t, channel, args...);
}

int ChannelSorter::deltatime(uint32_t ticks) {
    now_ += ticks;
    return forwardto<&SmfWriter::deltatime>(out_, ticks);
}

// The rest go to the conductor track unchanged; out_ is set from sort() on, before the
// first callback.
int ChannelSorter::rawevent(int status, int32_t length, const uint8_t* data) {
    if (status < 0xF0) {
        SmfWriter* t = track(status & 0x0F);
        return t == nullptr ? 1 : forwardto<&SmfWriter::rawevent>(t, status, length, data);
    }
    return forwardto<&SmfWriter::rawevent>(out_, status, length, data);
}

int ChannelSorter::metaevent(int type, int32_t length, const uint8_t* data) {
    return forwardto<&SmfWriter::metaevent>(out_, type, length, data);
}

int ChannelSorter::textevent(int type, int32_t length, const char*, const uint8_t* data) {
    return forwardto<&SmfWriter::textevent>(out_, type, length, (const char*)data);
}

int ChannelSorter::endoftrack() { return 1; }

int ChannelSorter::channelprefix(int) {
    if (!prefixwarned_) {
        prefixwarned_ = 1;
        warning("channel prefix left out: the merged track cannot keep the channels it names");
    }
    return 1;
}

int ChannelSorter::port(int port) {
    if (firstport_ < 0) {
        firstport_ = (int16_t)port;
    } else if (port != firstport_ && !portwarned_) {
        portwarned_ = 1;
        warning("tracks on more than one port: port events left out, all play on one port");
    }
    return 1;
}

int ChannelSorter::seqnumber(int number) { return forwardto<&SmfWriter::seqnumber>(out_, number); }

int ChannelSorter::smpteoffset(int hours, int minutes, int seconds, int frames, int fractions) {
    return forwardto<&SmfWriter::smpteoffset>(out_, hours, minutes, seconds, frames, fractions);
}

int ChannelSorter::timesig(int numerator, int denom, int clocks, int thirtyseconds) {
    return forwardto<&SmfWriter::timesig>(out_, numerator, denom, clocks, thirtyseconds);
}

int ChannelSorter::tempo(uint32_t msperbeat) {
    return forwardto<&SmfWriter::tempo>(out_, msperbeat);
}

int ChannelSorter::keysig(int sharps, int minor) {
    return forwardto<&SmfWriter::keysig>(out_, sharps, minor);
}

int ChannelSorter::program(int channel, int program) {
    return tochannel<&SmfWriter::program>(channel, program);
}

int ChannelSorter::control(int channel, int controller, int value) {
    return tochannel<&SmfWriter::control>(channel, controller, value);
}

int ChannelSorter::bankselect(int channel, int value) {
    return tochannel<&SmfWriter::bankselect>(channel, value);
}

int ChannelSorter::modulation(int channel, int value) {
    return tochannel<&SmfWriter::modulation>(channel, value);
}

int ChannelSorter::breath(int channel, int value) {
    return tochannel<&SmfWriter::breath>(channel, value);
}

int ChannelSorter::foot(int channel, int value) {
    return tochannel<&SmfWriter::foot>(channel, value);
}

int ChannelSorter::portamentotime(int channel, int value) {
    return tochannel<&SmfWriter::portamentotime>(channel, value);
}

int ChannelSorter::dataentry(int channel, int value) {
    return tochannel<&SmfWriter::dataentry>(channel, value);
}

int ChannelSorter::volume(int channel, int value) {
    return tochannel<&SmfWriter::volume>(channel, value);
}

int ChannelSorter::pan(int channel, int value) {
    return tochannel<&SmfWriter::pan>(channel, value);
}

int ChannelSorter::expression(int channel, int value) {
    return tochannel<&SmfWriter::expression>(channel, value);
}

int ChannelSorter::banklsb(int channel, int value) {
    return tochannel<&SmfWriter::banklsb>(channel, value);
}

int ChannelSorter::sustain(int channel, int value) {
    return tochannel<&SmfWriter::sustain>(channel, value);
}

int ChannelSorter::reverb(int channel, int value) {
    return tochannel<&SmfWriter::reverb>(channel, value);
}

int ChannelSorter::chorus(int channel, int value) {
    return tochannel<&SmfWriter::chorus>(channel, value);
}

int ChannelSorter::dataincrement(int channel, int value) {
    return tochannel<&SmfWriter::dataincrement>(channel, value);
}

int ChannelSorter::datadecrement(int channel, int value) {
    return tochannel<&SmfWriter::datadecrement>(channel, value);
}

int ChannelSorter::noteon(int channel, int note, int velocity) {
    return tochannel<&SmfWriter::noteon>(channel, note, velocity);
}

int ChannelSorter::noteoff(int channel, int note, int velocity) {
    return tochannel<&SmfWriter::noteoff>(channel, note, velocity);
}

int ChannelSorter::pitchbend(int channel, int value) {
    return tochannel<&SmfWriter::pitchbend>(channel, value);
}

int ChannelSorter::keypressure(int channel, int note, int pressure) {
    return tochannel<&SmfWriter::keypressure>(channel, note, pressure);
}

int ChannelSorter::chanpressure(int channel, int pressure) {
    return tochannel<&SmfWriter::chanpressure>(channel, pressure);
}

int ChannelSorter::songposition(int position) {
    return forwardto<&SmfWriter::songposition>(out_, position);
}

int ChannelSorter::songselect(int song) { return forwardto<&SmfWriter::songselect>(out_, song); }

int ChannelSorter::tunerequest() { return forwardto<&SmfWriter::tunerequest>(out_); }

int ChannelSorter::timingclock() { return forwardto<&SmfWriter::timingclock>(out_); }

int ChannelSorter::songstart() { return forwardto<&SmfWriter::songstart>(out_); }

int ChannelSorter::songcontinue() { return forwardto<&SmfWriter::songcontinue>(out_); }

int ChannelSorter::songstop() { return forwardto<&SmfWriter::songstop>(out_); }

int ChannelSorter::activesensing() { return forwardto<&SmfWriter::activesensing>(out_); }

int ChannelSorter::sysex(int32_t length, const uint8_t* data) {
    return forwardto<&SmfWriter::sysex>(out_, length, data);
}

int ChannelSorter::xgreset() { return forwardto<&SmfWriter::xgreset>(out_); }

int ChannelSorter::gmreset() { return forwardto<&SmfWriter::gmreset>(out_); }

int ChannelSorter::gsreset() { return forwardto<&SmfWriter::gsreset>(out_); }

int ChannelSorter::gsexit() { return forwardto<&SmfWriter::gsexit>(out_); }

int ChannelSorter::error(const char* message) {
    // The output keeps the events read so far, every track with its end-of-track event and
    // length, so no malformed file is left behind.
    finish();
    showreaderror(message);
    quit(1);
    return 0;  // an override of quit() may not be declared to end the program
}

int ChannelSorter::progress(int percent) {
    if (percent < 100 && percent != shown_) {
        shown_ = (int16_t)percent;
        showprogress(percent);
    }
    return 1;
}

void ChannelSorter::quit(int status) {
    fflush(stdout);
    exit(status);
}

// A plain reader whose error() prints as the tool's does, for checkchanheader().
class ChanHeaderCheck : public SmfReader {
public:
    explicit ChanHeaderCheck(FILE* f) : SmfReader(inputname, f, 0) {}
    int error(const char* message) override {
        showreaderror(message);
        return 0;
    }
    // The exit status when the input cannot be sorted, after its message; else 0.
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
            fprintf(stderr, "This file has %u tracks; chanseq takes at most %u.\n", count,
                    MAXTRACKS);
            return 1;
        }
        return 0;
    }
};

int checkchanheader(FILE* in) {
    ChanHeaderCheck header(in);
    if (!checkinput(header, inputname))
        return 1;
    return header.check();
}

int runchanseq(const char* outname) {
    FILE* f = fopen(inputname, "rb");
    if (f == nullptr) {
        perror(inputname);
        return 1;
    }
    int status = checkchanheader(f);
    if (status == 0) {
        ChannelSorter sorter(inputname, f, outname);
        status = sorter.sort();
    }
    fclose(f);
    return status;
}
