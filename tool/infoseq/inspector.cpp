// Inspector: one pass over a file, its facts and its fingerprints.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tool/infoseq/infoseq.h"

// The tempo of a sequence until its first tempo event, in microseconds per quarter note.
static const uint32_t DEFAULTTEMPO = 500000;

Inspector::Inspector(const char* name, FILE* f, Facts& facts, NoteTable& notes, uint8_t load)
    : TrackMerger(name, f, load), facts_(facts), notes_(notes) {}

Inspector::~Inspector() {}

void Inspector::inspect() {
    notes_.reset();
    play_.reset();
    setflags(RAWNOTES | RAWKEYPRESSURE | RAWCONTROL | RAWPROGRAM | RAWCHANPRESSURE | RAWPITCHBEND);
    int ok = run();
    if (sequential_ == 1)
        ok = readsequences();
    else if (anysequence_)
        endsequence();
    if (!facts_.header || facts_.findfault(0) != nullptr) {
        facts_.status = Facts::UNREADABLE;
        return;
    }
    // A header of no tracks leaves nothing to read: the song is empty, and whole.
    if (facts_.declared == 0)
        ok = 1;
    if (!anysequence_) {
        startsequence(0);
        endsequence();
    }
    facts_.found = (uint32_t)announced_;
    uint32_t cut = 0;
    for (const Fault& f : facts_.faults) {
        if (f.track >= 1 && f.track <= announced_)
            cut++;
    }
    // Faults past the list are of tracks read, as only a track's first is listed.
    cut += facts_.morefaults;
    facts_.whole = facts_.found - std::min(cut, facts_.found);
    std::stable_sort(facts_.faults.begin(), facts_.faults.end(),
                     [](const Fault& a, const Fault& b) { return a.track < b.track; });
    if (ok && facts_.faults.empty() && facts_.found == (uint32_t)facts_.declared)
        return;
    facts_.status = Facts::DAMAGED;
    // A reading stage that stopped without a report is a failure all the same.
    if (facts_.faults.empty() && facts_.morefaults == 0) {
        Fault* f = facts_.addfault(announced_);
        f->text = "reading stopped early";
        f->pos = geteventpos();
        f->ticks = clockticks_;
    }
}

int Inspector::header(int format, int ntracks, int division) {
    facts_.header = true;
    facts_.format = format;
    facts_.declared = ntracks;
    facts_.division = division;
    smpte_ = division < 0;
    pertick_ = DEFAULTTEMPO;
    divisor_ = division > 0 ? (uint64_t)division : 0;
    if (smpte_) {
        // The high byte is minus the frames per second, 29 standing for 30000/1001.
        int frames = 256 - (division >> 8 & 0xFF);
        int perframe = division & 0xFF;
        pertick_ = frames == 29 ? 1001000000 : 1000000;
        divisor_ = (uint64_t)(frames == 29 ? 30000 : frames) * (uint64_t)perframe;
    }
    facts_.timed = divisor_ != 0;
    if (ntracks == 0)
        return 0;
    if (format == 2 && sequential_ == 0) {
        sequential_ = 1;
        return 0;
    }
    if (format != 2)
        startsequence(0);
    return 1;
}

int Inspector::trackstart(int track, uint32_t length, int) {
    announced_ = track;
    if (sequential_ == 2) {
        started_ = true;
        chunkend_ = (int64_t)filepos_ + length;
        startsequence((uint16_t)(track - 1));
    }
    return 1;
}

void Inspector::startsequence(uint16_t number) {
    anysequence_ = true;
    sequence_ = number;
    clockticks_ = 0;
    micros_ = 0;
    remainder_ = 0;
    if (!smpte_)
        pertick_ = DEFAULTTEMPO;
    facts_.tempo.startsequence(DEFAULTTEMPO);
    facts_.timesig.startsequence(Setting::NONE);
    facts_.keysig.startsequence(Setting::NONE);
    notes_.setsequence(number);
    play_.settime(number, 0);
}

void Inspector::settle() {
    facts_.tempo.settle();
    facts_.timesig.settle();
    facts_.keysig.settle();
}

void Inspector::endsequence() {
    settle();
    notes_.stopall(micros_);
    if (sequential_ == 2) {
        if (facts_.tracktimes.size() < (size_t)MAXLISTED)
            facts_.tracktimes.push_back({(uint32_t)reading_, clockticks_, micros_});
        else
            facts_.moretracktimes++;
        facts_.ticks = std::max(facts_.ticks, clockticks_);
        facts_.micros = std::max(facts_.micros, micros_);
    } else {
        facts_.ticks = clockticks_;
        facts_.micros = micros_;
    }
    facts_.noteprint = notes_.getprint();
    facts_.anyend = notes_.anyended();
    facts_.lastend = std::max(facts_.lastend, notes_.getlastend());
    facts_.play = play_.get();
}

// Each sequence of format 2 is read as the plain reader reads a file: its events in order
// with the time of its own deltas, a fault ending it. Then the next chunk is looked for at
// the declared end of the one before, when the input holds that end.
int Inspector::readsequences() {
    sequential_ = 2;
    if (!readheader())
        return 0;
    int ok = 1;
    for (int t = 1; t <= ntracks_; t++) {
        reading_ = t;
        started_ = false;
        if (!skipchunks())
            return 0;
        int whole = readtrack(t);
        if (started_)
            endsequence();
        if (whole)
            continue;
        ok = 0;
        if (!started_ || chunkend_ > getsize())
            break;
        seek((int32_t)chunkend_);
    }
    return ok;
}

// The sum of the delta and the carried remainder fits in 64 bits: a delta has 32 bits and
// a tick at most 1001000000 units, below 2^30. The microseconds stop at the largest count
// rather than wrap.
void Inspector::advance(uint32_t ticks) {
    clockticks_ += ticks;
    if (divisor_ == 0)
        return;
    uint64_t units = (uint64_t)ticks * pertick_ + remainder_;
    uint64_t whole = units / divisor_;
    remainder_ = units % divisor_;
    micros_ = whole > UINT64_MAX - micros_ ? UINT64_MAX : micros_ + whole;
}

int Inspector::deltatime(uint32_t ticks) {
    if (ticks == 0)
        return 1;
    if (clockticks_ == 0)
        settle();
    facts_.polyphony = std::max(facts_.polyphony, notes_.getsounding());
    advance(ticks);
    play_.settime(sequence_, micros_);
    return 1;
}

void Inspector::startnote(int channel, int key, int velocity) {
    ChannelFacts& c = facts_.channels[channel];
    const int program = program_[channel];
    if (c.notes == 0) {
        c.lowkey = c.highkey = (uint8_t)key;
        c.lowvelocity = c.highvelocity = (uint8_t)velocity;
    } else {
        c.lowkey = std::min(c.lowkey, (uint8_t)key);
        c.highkey = std::max(c.highkey, (uint8_t)key);
        c.lowvelocity = std::min(c.lowvelocity, (uint8_t)velocity);
        c.highvelocity = std::max(c.highvelocity, (uint8_t)velocity);
    }
    c.notes++;
    c.programs[program >> 6] |= (uint64_t)1 << (program & 63);
    if (!facts_.anynote || micros_ < facts_.firstnote)
        facts_.firstnote = micros_;
    facts_.anynote = true;
    facts_.notes++;
    notes_.start(channel, key, velocity, program, micros_);
}

int Inspector::rawevent(int status, int32_t length, const uint8_t* data) {
    if (status >= 0xF0) {
        // An escape: its count, then the bytes a player sends as they stand.
        if (status == 0xF7 && data != nullptr && length > 0) {
            int32_t k = 1;
            while (k < length && k < 4 && data[k - 1] >= 0x80)
                k++;
            play_.add(-1, data + k, (size_t)(length - k));
        }
        return 1;
    }
    const int channel = status & 0x0F;
    const uint8_t d0 = data[0];
    const uint8_t d1 = length > 1 ? data[1] : 0;
    switch (status & 0xF0) {
        case 0x90:
            if (d1 != 0) {
                play_.add((uint8_t)status, d0, d1);
                startnote(channel, d0, d1);
                break;
            }
            // A note-on of velocity 0 is a note-off.
            [[fallthrough]];
        case 0x80:
            // Sent without its release velocity, which players take as 64 for a note-on
            // of velocity 0 and most ignore: files write either form.
            play_.add((uint8_t)(0x80 | channel), d0, 0);
            notes_.stop(channel, d0, micros_);
            break;
        case 0xC0:
            program_[channel] = d0;
            play_.add((uint8_t)status, d0);
            break;
        case 0xD0:
            play_.add((uint8_t)status, d0);
            break;
        default:  // key pressure, control change, pitch bend
            play_.add((uint8_t)status, d0, d1);
            break;
    }
    return 1;
}

int32_t Inspector::currenttrack() const {
    if (sequential_ == 2)
        return reading_;
    return curtrack_ <= ntracks_ ? curtrack_ : 0;
}

int Inspector::textevent(int type, int32_t length, const char*, const uint8_t* data) {
    switch (type) {
        case 1:
            facts_.texts++;
            break;
        case 3:
            facts_.addname(facts_.tracknames, facts_.tracknamecount, data, length);
            break;
        case 4:
            facts_.addname(facts_.instruments, facts_.instrumentcount, data, length);
            break;
        case 5:
            facts_.lyrics++;
            break;
        case 6:
            facts_.markers++;
            break;
        case 7:
            facts_.cues++;
            break;
        default:
            break;
    }
    return 1;
}

int Inspector::tempo(uint32_t msperbeat) {
    facts_.tempo.set(msperbeat, clockticks_ == 0);
    // In SMPTE time a tick lasts what the division says, whatever the tempo.
    if (!smpte_)
        pertick_ = msperbeat;
    return 1;
}

int Inspector::timesig(int numerator, int denom, int, int) {
    facts_.timesig.set((int64_t)numerator << 16 | denom, clockticks_ == 0);
    return 1;
}

int Inspector::keysig(int sharps, int minor) {
    facts_.keysig.set((sharps + 7) << 1 | minor, clockticks_ == 0);
    return 1;
}

// The system messages a player sends, with the 14 bits of a song position as the writer
// writes them.
int Inspector::songposition(int position) {
    play_.add(0xF2, (uint8_t)(position & 0x7F), (uint8_t)(position >> 7 & 0x7F));
    return 1;
}

int Inspector::songselect(int song) {
    play_.add(0xF3, (uint8_t)song);
    return 1;
}

int Inspector::tunerequest() {
    play_.add(0xF6);
    return 1;
}

int Inspector::timingclock() {
    play_.add(0xF8);
    return 1;
}

int Inspector::songstart() {
    play_.add(0xFA);
    return 1;
}

int Inspector::songcontinue() {
    play_.add(0xFB);
    return 1;
}

int Inspector::songstop() {
    play_.add(0xFC);
    return 1;
}

int Inspector::activesensing() {
    play_.add(0xFE);
    return 1;
}

// The count is left out where it counts the bytes after it, or one fewer (the writer
// replaces such a count); any other, or one that does not end within four bytes, is a data
// byte, as the writer keeps it.
void Inspector::sendsysex(const uint8_t* data, int32_t length) {
    facts_.sysex++;
    if (data == nullptr || length <= 0)
        return;
    int32_t k = 0;
    uint32_t count = 0;
    bool complete = false;
    while (k < length && k < 4 && !complete) {
        const uint8_t b = data[k++];
        count = count << 7 | (b & 0x7F);
        complete = b < 0x80;
    }
    const int64_t after = (int64_t)length - k;
    const int32_t skip = complete && (count == after || count + 1 == after) ? k : 0;
    play_.add(0xF0, data + skip, (size_t)(length - skip));
}

int Inspector::sysex(int32_t length, const uint8_t* data) {
    sendsysex(data, length);
    return 1;
}

int Inspector::xgreset() {
    facts_.resets |= Facts::RESETXG;
    sendsysex(xgresetdata + 1, (int32_t)sizeof xgresetdata - 1);
    return 1;
}

int Inspector::gmreset() {
    facts_.resets |= Facts::RESETGM;
    sendsysex(gmresetdata + 1, (int32_t)sizeof gmresetdata - 1);
    return 1;
}

int Inspector::gsreset() {
    facts_.resets |= Facts::RESETGS;
    sendsysex(gsresetdata + 1, (int32_t)sizeof gsresetdata - 1);
    return 1;
}

int Inspector::gsexit() {
    sendsysex(gsexitdata + 1, (int32_t)sizeof gsexitdata - 1);
    return 1;
}

// A fault before the header was accepted, or outside any track, is the whole file's. The
// reader reports each fault once, and a track ends at its fault; should a track report
// again, its first fault is kept and the later report says how far it was read.
int Inspector::error(const char* message) {
    int32_t track = facts_.header ? currenttrack() : 0;
    Fault* f = facts_.findfault(track);
    if (f == nullptr) {
        f = facts_.addfault(track);
        if (f == nullptr)
            return 0;
        f->text = message;
        f->pos = geteventpos();
    }
    f->ticks = clockticks_;
    bool announced = sequential_ == 2 ? started_ && track == reading_ : track <= announced_;
    if (track > 0 && announced)
        f->read = true;
    return 0;
}

int Inspector::warning(const char* message) {
    facts_.addwarning(message);
    return 1;
}

void inspectfile(const char* name, FILE* in, Workspace& space, uint8_t load) {
    Facts& facts = space.facts;
    facts.reset();
    facts.name = name;
    const char* fault = in == nullptr ? inputnamefault(name) : nullptr;
    if (fault != nullptr) {
        facts.unreadable(fault);
        return;
    }
    // The callbacks keep the contract of a callback inside a run: they read ticks_ and the
    // fields that no event changes, and call no reading primitive.
    SmfBound<Inspector> inspector(name, in, facts, space.notes, load);
    if (inspector.getfile() == nullptr) {
        facts.unreadable(strerror(errno));
        return;
    }
    fault = inputfault(inspector);
    if (fault != nullptr) {
        facts.unreadable(fault);
        return;
    }
    // The reader measures up to 2 GiB; the system says what lies beyond.
    facts.size = inspector.getsize();
    struct stat st;
    if (facts.size == INT32_MAX && fstat(fileno(inspector.getfile()), &st) == 0)
        facts.size = (int64_t)st.st_size;
    inspector.inspect();
}
