#include "tool/editseq/editseq.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <string>

EditArgs editargs;
EditOptions editoptions;

static const char* editoutput = "out.mid";
static const char* editdir = nullptr;

static const ToolOption EDITOPTIONS[] = {
    {"-from", &editargs.from, nullptr},
    {"-to", &editargs.to, nullptr},
    {"-nochase", nullptr, &editargs.nochase},
    {"-tracks", &editargs.tracks, nullptr},
    {"-xtracks", &editargs.xtracks, nullptr},
    {"-channels", &editargs.channels, nullptr},
    {"-xchannels", &editargs.xchannels, nullptr},
    {"-nodrums", nullptr, &editargs.nodrums},
    {"-drums", nullptr, &editargs.drums},
    {"-map", &editargs.map, nullptr},
    {"-transpose", &editargs.transpose, nullptr},
    {"-transposedrums", nullptr, &editargs.transposedrums},
    {"-velocity", &editargs.velocity, nullptr},
    {"-speed", &editargs.speed, nullptr},
    {"-tempo", &editargs.tempo, nullptr},
    {"-drop", &editargs.drop, nullptr},
    {nullptr, nullptr, nullptr},
};

// A bad value ends the program before any file is looked at, so nothing is written.
static void checkeditoptions() {
    std::string message;
    if (!checkedit(editargs, editoptions, message)) {
        fprintf(stderr, "%s\n", message.c_str());
        exit(1);
    }
}

const ToolCommand editcommand = {
    "editseq",
    "editseq cuts a time range of midi sequences and edits their tracks, channels, notes and "
    "tempo\n"
    "usage: editseq [-q] [options] [-o out.mid | -d DIR] file.mid...\n"
    "-q\tbe quiet\n"
    "-o out.mid\twrites the edited sequence to out.mid\n"
    "-d DIR\twrites each edited sequence to DIR under its input's name\n"
    "-from T\tstarts at T: ticks (1920), bars:beats (5:1), seconds (12.5s, 1:02.5s)\n"
    "-to T\tends before T\n"
    "-nochase\tdoes not strike again the notes sounding at -from\n"
    "-tracks LIST\tkeeps the tracks in LIST (1,3-5)\n"
    "-xtracks LIST\tleaves out the tracks in LIST\n"
    "-channels LIST\tkeeps the channels in LIST (1 to 16)\n"
    "-xchannels LIST\tleaves out the channels in LIST\n"
    "-nodrums\tleaves out channel 10\n"
    "-drums\tkeeps only channel 10\n"
    "-map A:B,...\tmoves channel A to channel B\n"
    "-transpose N\tmoves notes by N semitones, not on channel 10\n"
    "-transposedrums\ttransposes channel 10 too\n"
    "-velocity F|+N|-N\tscales or shifts note-on velocities\n"
    "-speed F\tplays F times as fast\n"
    "-tempo BPM\tsets one tempo, every event keeping its time in seconds\n"
    "-drop KINDS\tleaves out kinds of events (bend,sysex,text: see editseq(1))\n",
    "-o",
    &editoutput,
    nullptr,
    nullptr,
    &editdir,
    nullptr,
    false,
    EDITOPTIONS,
    true,
    checkeditoptions};

// Control changes are not split, so that the parameter controllers come one by one, as the
// state keeps them; escapes always come raw.
static const uint16_t EDITFLAGS = SmfReader::NOCONTROLSPLIT;

Editor::Editor(const char* name, const char* outname, FILE* f)
    : SalvagingReader<SMFDIRECT, SmfReader>(name, f, 0),
      outname_(outname),
      map_(),
      clock_(map_),
      range_(),
      refused_(0),
      writing_(0),
      started_(0),
      ended_(0),
      settled_(0),
      plain_(0),
      cutting_(0),
      needtempo_(0),
      anyoutput_(0),
      keep_(editoptions.channels),
      chunkend_(-1),
      from_(0),
      to_(NEVER),
      start_(0),
      lead_(0),
      early_(0),
      base_(0),
      baseden_(1),
      lost_(0),
      outcomes_() {
    for (int c = 0; c < 16; c++) {
        bool drums = c == 9 && !editoptions.transposedrums;
        shift_[c] = (int8_t)(drums ? 0 : editoptions.transpose);
    }
    setflags(EDITFLAGS);
    // No event of a track comes after its fault, as with the merging tools.
    cutevents_ = 0;
    chase_.clear();
    notes_.clear();
}

Editor::~Editor() {}

int Editor::convert() {
    if (!inputok())
        return 1;
    int ok = run();
    bool output = getdest() != nullptr;
    if (lost_ > 0) {
        char text[80];
        snprintf(text, sizeof text, "%llu note%s transposed outside 0..127 left out",
                 (unsigned long long)lost_, lost_ == 1 ? "" : "s");
        warning(text);
    }
    int written = closeoutput();
    return conclude(ok, output, written);
}

int Editor::run() {
    eventpos_ = filepos_;
    if (!readheader() || refused_)
        return 0;
    eventpos_ = filepos_;
    int ok = 1;
    int track = 1;
    for (; track <= ntracks_; track++) {
        curtrack_ = (uint16_t)track;
        chunkend_ = -1;
        if (!skipchunks()) {
            ok = 0;
            break;
        }
        setflags(kept(track) ? EDITFLAGS : EDITFLAGS | SKIPEVENTS);
        int read = readtrack(track);
        endtrack();
        if (read)
            continue;
        ok = 0;
        // Without its chunk header the track is not there, and a chunk that runs past the
        // input leaves no room for another; otherwise the next one follows its end.
        if (chunkend_ < 0 || getsize() < 0 || chunkend_ > getsize())
            break;
        seek((int32_t)chunkend_);
    }
    setflags(EDITFLAGS);
    // The tracks after one that stopped the reading are not looked for, and one that had no
    // trackstart() was not found.
    for (int t = track; t <= ntracks_; t++) {
        if (t > track || chunkend_ < 0)
            outcomes_[t - 1].state = TrackMerger::TRACKMISSING;
    }
    return ok ? finishtracks() : 0;
}

int Editor::refuse() {
    refused_ = 1;
    return 0;
}

bool Editor::fail(const char* option, const char* value, const char* why) {
    showlabel(stderr);
    fprintf(stderr, "option %s %s: %s\n", option, value, why);
    return false;
}

bool Editor::kept(int track) const {
    const EditOptions& o = editoptions;
    if (o.xtracks.contains((uint32_t)track))
        return false;
    // The first track of a format-1 file holds the tempo map of all of them.
    return !o.tracks.given() || o.tracks.contains((uint32_t)track) || (format_ == 1 && track == 1);
}

bool Editor::checkfile(int ntracks, int division) {
    const EditOptions& o = editoptions;
    char why[64];
    snprintf(why, sizeof why, "the file has %d track%s", ntracks, ntracks == 1 ? "" : "s");
    if (o.tracks.given() && o.tracks.highest() > (uint32_t)ntracks)
        return fail("-tracks", editargs.tracks, why);
    if (o.xtracks.given() && o.xtracks.highest() > (uint32_t)ntracks)
        return fail("-xtracks", editargs.xtracks, why);
    const char* frames = "the file counts time in SMPTE frames, not in beats";
    if (division < 0 && o.tempo != 0)
        return fail("-tempo", editargs.tempo, frames);
    if (division < 0 && o.speed.num != 0)
        return fail("-speed", editargs.speed, frames);
    TickLength length((int16_t)division);
    const char* nolength = "the file's division gives its ticks no length";
    for (const TimeSpec* t : {&o.from, &o.to}) {
        const char* option = t == &o.from ? "-from" : "-to";
        if (t->kind == TimeSpec::BARS && division < 0)
            return fail(option, t->text, "the file counts time in SMPTE frames, not in bars");
        if ((t->kind == TimeSpec::BARS || t->kind == TimeSpec::SECONDS) && length.divisor == 0)
            return fail(option, t->text, nolength);
    }
    if (o.tempo != 0 && length.divisor == 0)
        return fail("-tempo", editargs.tempo, nolength);
    return true;
}

// The map is gathered only where a time needs it. A reader that opened the input itself keeps
// the stream's position for its refills, so the map opens the file again; a caller's stream
// the reader positions for every read.
bool Editor::resolve() {
    const EditOptions& o = editoptions;
    bool needmap = o.tempo != 0;
    for (const TimeSpec* t : {&o.from, &o.to})
        needmap = needmap || t->kind == TimeSpec::BARS || t->kind == TimeSpec::SECONDS;
    if (needmap && !map_.gather(inputname, ownsfile_ ? nullptr : getfile()))
        return false;
    if (format_ != 2)
        return resolvetrack(0, range_);
    // Each track's range is worked out again when it starts; here each is only checked.
    for (int track = 1; track <= ntracks_; track++) {
        if (kept(track) && !resolvetrack(track, range_))
            return false;
    }
    return true;
}

// The range of track (0: every track, on the map of all of them).
bool Editor::resolvetrack(int track, Range& range) {
    const EditOptions& o = editoptions;
    char why[96];
    char where[24] = "";
    if (track > 0)
        snprintf(where, sizeof where, " in track %d", track);
    for (const TimeSpec* t : {&o.from, &o.to}) {
        uint64_t& tick = t == &o.from ? range.from : range.to;
        tick = t == &o.from ? 0 : NEVER;
        if (t->kind == TimeSpec::TICKS) {
            tick = t->ticks;
        } else if (t->kind == TimeSpec::SECONDS) {
            clock_.start(unitsperbeat_, track);
            tick = clock_.tickat(t->seconds.num, t->seconds.den);
        } else if (t->kind == TimeSpec::BARS) {
            int beats;
            if (!barstick(map_, track, unitsperbeat_, t->bar, t->beat, tick, beats)) {
                snprintf(why, sizeof why, "bar %u has %d beat%s%s", t->bar, beats,
                         beats == 1 ? "" : "s", where);
                return fail(t == &o.from ? "-from" : "-to", t->text, why);
            }
        }
    }
    // Two times of one kind were compared with the command line.
    if (o.from.kind != TimeSpec::NONE && o.to.kind != TimeSpec::NONE && o.from.kind != o.to.kind &&
        range.to <= range.from) {
        snprintf(why, sizeof why, "not after -from %s%s", o.from.text, where);
        return fail("-to", o.to.text, why);
    }
    resolvelead(track, range);
    return true;
}

// The extra first tick of a -from in seconds. Not where the output's tempo events do not
// give it the input's seconds: SMPTE frames, which no tempo lengthens; -tempo, which times
// every event from the second itself; -drop tempo; a format-1 file without its first track,
// the tempo map.
void Editor::resolvelead(int track, Range& range) {
    const EditOptions& o = editoptions;
    range.lead = 0;
    range.restore = 0;
    if (o.from.kind != TimeSpec::SECONDS || unitsperbeat_ <= 0 || o.tempo != 0 ||
        (o.drop & DROPTEMPO) || (format_ == 1 && !kept(1)) || range.from == 0 ||
        range.from >= NEVER)
        return;
    // from is the first tick at or after the second, so tick from - 1 comes before it, and
    // the tempo in force over that tick, which the entries at from itself do not change yet,
    // is longer than what is left of it.
    clock_.start(unitsperbeat_, track);
    clock_.at(range.from - 1);
    uint32_t before = clock_.gettempo();
    const Decimal& t = o.from.seconds;
    Wide have = clock_.at(range.from) * t.den;
    Wide goal = (Wide)t.num * 1000000 * (uint64_t)unitsperbeat_;
    if (have <= goal)
        return;
    // A time's units are microseconds times the division and a tick adds the tempo's: the
    // tick's lateness in units, rounded to the nearest, is the tempo that lasts it, below
    // before and so within three bytes.
    Wide lead = ((have - goal) * 2 + t.den) / (2 * (Wide)t.den);
    if (lead == 0)
        return;
    range.lead = (uint32_t)lead;
    range.restore = before;
}

int Editor::header(int format, int ntracks, int division) {
    // No header's count passes 65535: only a count of 0 is refused.
    if (refusetrackcount(ntracks, 65535, nullptr))
        return refuse();
    outcomes_.reset(new (std::nothrow) Outcome[ntracks]());
    if (outcomes_ == nullptr) {
        showlabel(stderr);
        fputs("out of memory\n", stderr);
        return refuse();
    }
    if (!checkfile(ntracks, division) || !resolve())
        return refuse();
    SmfWriter* out = createoutput(getfile(), outname_);
    if (out == nullptr)
        return refuse();
    setdest(out);
    // The writer patches in the tracks it started, when there are any.
    out->header(format, 0, division);
    return 1;
}

int Editor::trackstart(int track, uint32_t length, int channel) {
    SalvagingReader<SMFDIRECT, SmfReader>::trackstart(track, length, channel);
    // The reader stands at the chunk's first event.
    chunkend_ = (int64_t)filepos_ + length;
    if (!(getflags() & SKIPEVENTS))
        begintrack(track);
    return 1;
}

void Editor::begintrack(int track) {
    const EditOptions& o = editoptions;
    SmfWriter* out = getdest();
    out->trackstart();
    writing_ = 1;
    // Checked at the header, so it resolves.
    if (format_ == 2)
        resolvetrack(track, range_);
    from_ = range_.from;
    to_ = range_.to;
    // Given at all, a cut ends the notes at the range's end, -from 0 and a -to past the track
    // too.
    cutting_ = o.from.kind != TimeSpec::NONE || o.to.kind != TimeSpec::NONE;
    started_ = 0;
    ended_ = 0;
    settled_ = 0;
    plain_ = 0;
    chase_.clear();
    if (cutting_)
        notes_.clear();
    // One tempo for the whole file: in the first track, or in format 2 in each, whose times
    // are their own. The extra first tick is every track's, its tempo the first's; a
    // format-1 file that has one keeps its first track.
    bool first = format_ == 2 || !anyoutput_;
    anyoutput_ = 1;
    needtempo_ = o.speed.num != 0 && o.tempo == 0 && first;
    start_ = range_.lead != 0 ? 1 : 0;
    lead_ = first ? range_.lead : 0;
    early_ = start_ > 0;
    if (o.tempo != 0) {
        clock_.start(unitsperbeat_, format_ == 2 ? track : 0);
        // From a second, each event is timed from that second, so the events at -from come
        // as late after 0 as their tick comes after the second, rounded.
        const Decimal& t = o.from.seconds;
        if (o.from.kind == TimeSpec::SECONDS && from_ < NEVER) {
            base_ = (Wide)t.num * 1000000 * (uint64_t)unitsperbeat_;
            baseden_ = t.den;
            early_ = rescaled(from_) > 0;
        } else {
            base_ = clock_.at(from_);
            baseden_ = 1;
        }
        if (first)
            out->tempo(speeded(o.tempo));
    }
}

int Editor::trackend(int) { return 1; }

// A fault in the header, before the count, is the reader's last fault (getfault()). A track
// that had its trackstart() is one that ends at its fault; one that did not is missing, its
// chunk header looked for and not found.
int Editor::error(const char* message) {
    int track = curtrack_;
    if (outcomes_ == nullptr || track < 1 || track > ntracks_)
        return 0;
    Outcome& o = outcomes_[track - 1];
    if (o.text[0] == 0) {
        snprintf(o.text, sizeof o.text, "%s", message);
        o.pos = geteventpos();
        o.tick = ticks_;
    }
    o.state = chunkend_ >= 0 ? TrackMerger::TRACKFAULTED : TrackMerger::TRACKMISSING;
    return 0;
}

const Editor::Outcome* Editor::trackoutcome(int track) const {
    return outcomes_ != nullptr && track >= 1 && track <= ntracks_ ? &outcomes_[track - 1]
                                                                   : nullptr;
}

// The track's end: at its last event, or at -to when that comes first, and never before
// -from. A track that ends before -from, or at it, still gives the state it set.
void Editor::endtrack() {
    if (!writing_)
        return;
    writing_ = 0;
    SmfWriter* out = getdest();
    uint64_t end = ticks_;
    if (end >= to_) {
        endrange();
        end = to_;
    } else {
        if (!started_)
            startrange();
        if (end < from_)
            end = from_;
        if (cutting_) {
            if (end > from_ && notes_.pending())
                strike();
            moveto(outtime(end));
            notes_.end(*out);
        }
    }
    // Nothing was written after time 0, so the tempo goes there still.
    if (needtempo_)
        addtempo();
    moveto(outtime(end));
    out->trackend();
}

// Where -from comes after 0 in the output, the notes that sound at its second are struck
// at 0, before the events of -from, which may end them. After an extra first tick the tempo
// in force comes at its end, in place of each track's own.
void Editor::startrange() {
    started_ = 1;
    SmfWriter* out = getdest();
    out->settime(0);
    int64_t tempo = -1;
    if (start_ > 0)
        tempo = lead_ != 0 ? (int64_t)speeded(lead_) : -1;
    else if (chase_.hastempo())
        tempo = (int64_t)speeded(chase_.gettempo());
    if (tempo >= 0)
        needtempo_ = 0;
    chase_.write(*out, tempo);
    if (cutting_) {
        notes_.pend();
        if (editoptions.nochase)
            notes_.clear();
        if (early_)
            notes_.strike(*out);
    }
    if (lead_ != 0) {
        out->settime(start_);
        out->tempo(speeded(range_.restore));
    }
}

SmfWriter* Editor::unsettled() {
    if (ticks_ >= to_) {
        endrange();
        return nullptr;
    }
    if (!started_)
        startrange();
    if (ticks_ > from_ && notes_.pending())
        strike();
    moveto(outtime(ticks_));
    settled_ = started_ && !notes_.pending() && !needtempo_;
    plain_ = settled_ && !cutting_ && editoptions.tempo == 0;
    return getdest();
}

void Editor::endrange() {
    if (ended_)
        return;
    ended_ = 1;
    if (!started_)
        startrange();
    if (notes_.pending())
        strike();
    moveto(outtime(to_));
    notes_.end(*getdest());
}

// The notes that sounded at -from, struck again at 0: nothing was written after it yet.
void Editor::strike() {
    SmfWriter* out = getdest();
    out->settime(0);
    notes_.strike(*out);
}

void Editor::addtempo() {
    SmfWriter* out = getdest();
    out->settime(0);
    out->tempo(speeded(500000));
    needtempo_ = 0;
}

// With -tempo, the time of ticks in seconds at the one tempo, in ticks rounded to the
// nearest: each event's from its exact time, so that the rounding never adds up.
uint64_t Editor::rescaled(uint64_t ticks) {
    Wide tempo = (Wide)editoptions.tempo * baseden_;
    Wide have = clock_.at(ticks) * baseden_;
    Wide units = have > base_ ? have - base_ : 0;
    Wide t = (2 * units + tempo) / (2 * tempo);
    return t >= NEVER ? NEVER : (uint64_t)t;
}

// The tempo that -speed gives for msperbeat, rounded to the nearest microsecond and kept
// to what three bytes hold, 1 at the least.
uint32_t Editor::speeded(uint32_t msperbeat) const {
    const Decimal& f = editoptions.speed;
    if (f.num == 0)
        return msperbeat;
    Wide t = ((Wide)msperbeat * f.den * 2 + f.num) / (2 * (Wide)f.num);
    return t < 1 ? 1 : t > 0xFFFFFF ? 0xFFFFFF : (uint32_t)t;
}

int Editor::scaled(int velocity) const {
    const EditOptions& o = editoptions;
    int v;
    if (o.velocity == EditOptions::SCALEVELOCITY) {
        Wide scaled =
            ((Wide)(uint32_t)velocity * o.scale.num * 2 + o.scale.den) / (2 * (Wide)o.scale.den);
        v = scaled > 127 ? 127 : (int)scaled;
    } else {
        v = velocity + o.shift;
    }
    return v < 1 ? 1 : v > 127 ? 127 : v;
}

SmfWriter* Editor::placeearly(uint32_t kind) {
    if (editoptions.drop & kind)
        return nullptr;
    if (ticks_ >= from_)
        return inrange();
    SmfWriter* out = getdest();
    out->settime(0);
    return out;
}

int Editor::deltatime(uint32_t) { return 1; }

// The names of the track, its copyright and its instrument belong to the whole track.
int Editor::textevent(int type, int32_t length, const char*, const uint8_t* data) {
    uint32_t kind = droptext(type);
    bool name = kind == DROPCOPYRIGHT || kind == DROPTRACKNAME || kind == DROPINSTRUMENT;
    if (SmfWriter* out = name ? placeearly(kind) : place(kind))
        out->textevent(type, length, reinterpret_cast<const char*>(data));
    return 1;
}

// A prefix of a channel that is left out is left out too; another byte names no channel.
int Editor::channelprefix(int channel) {
    int out = channel;
    if (channel >= 0 && channel < 16) {
        if (!(keep_ >> channel & 1))
            return 1;
        out = editoptions.map[channel];
    }
    if (SmfWriter* w = placeearly(DROPMETA))
        w->channelprefix(out);
    return 1;
}

int Editor::port(int port) {
    if (editoptions.drop & DROPMETA)
        return 1;
    if (ticks_ < from_)
        chase_.port(port);
    else if (SmfWriter* out = inrange())
        out->port(port);
    return 1;
}

int Editor::seqnumber(int number) {
    if (SmfWriter* out = placeearly(DROPMETA))
        out->seqnumber(number);
    return 1;
}

int Editor::timesig(int numerator, int denom, int clocks, int thirtyseconds) {
    if (editoptions.drop & DROPTIMESIG)
        return 1;
    if (ticks_ < from_)
        chase_.timesig(numerator, denom, clocks, thirtyseconds);
    else if (SmfWriter* out = inrange())
        out->timesig(numerator, denom, clocks, thirtyseconds);
    return 1;
}

// With -tempo every tempo of the input goes: the one it gives stands at 0.
int Editor::tempo(uint32_t msperbeat) {
    if ((editoptions.drop & DROPTEMPO) || editoptions.tempo != 0)
        return 1;
    if (ticks_ < from_) {
        chase_.tempo(msperbeat);
        return 1;
    }
    SmfWriter* out = inrange();
    if (out == nullptr)
        return 1;
    if (out->gettime() == 0)
        needtempo_ = 0;
    out->tempo(speeded(msperbeat));
    return 1;
}

int Editor::keysig(int sharps, int minor) {
    if (editoptions.drop & DROPKEYSIG)
        return 1;
    if (ticks_ < from_)
        chase_.keysig(sharps, minor);
    else if (SmfWriter* out = inrange())
        out->keysig(sharps, minor);
    return 1;
}

int Editor::timedprogram(int channel, int program) {
    int c = editoptions.map[channel];
    if (ticks_ < from_)
        chase_.program(c, program);
    else if (SmfWriter* out = inrange())
        out->program(c, program);
    return 1;
}

// All sound off and all notes off end the notes of their channel.
int Editor::timedcontrol(int channel, int controller, int value) {
    int c = editoptions.map[channel];
    if (ticks_ < from_) {
        if (controller < 128)
            chase_.control(c, controller, value);
    } else if (SmfWriter* out = inrange()) {
        out->control(c, controller, value);
    } else {
        return 1;
    }
    if (cutting_ && (controller == 120 || controller == 123))
        notes_.alloff(c);
    return 1;
}

int Editor::timednoteon(int channel, int n, int velocity) {
    if (n < 0) {
        if (ticks_ >= from_ && ticks_ < to_)
            lost_++;
        return 1;
    }
    int v = this->velocity(velocity);
    int c = editoptions.map[channel];
    bool table = cutting_ && n < 128;
    if (ticks_ < from_) {
        if (table)
            notes_.on(c, n, v);
        return 1;
    }
    SmfWriter* out = inrange();
    if (out == nullptr)
        return 1;
    if (table)
        notes_.on(c, n, v);
    out->noteon(c, n, v);
    return 1;
}

// A note-off at -from itself ends a note there, before it is struck again; one of a note
// that does not sound in the output (after -nochase, or after the cut ended it) is left out.
int Editor::timednoteoff(int channel, int n, int velocity) {
    int c = editoptions.map[channel];
    bool table = cutting_ && n < 128;
    if (ticks_ < from_) {
        if (table)
            notes_.off(c, n);
        return 1;
    }
    SmfWriter* out = inrange();
    if (out == nullptr)
        return 1;
    if (table && ((ticks_ == from_ && notes_.unpend(c, n)) || !notes_.off(c, n)))
        return 1;
    out->noteoff(c, n, velocity);
    return 1;
}

int Editor::timedpitchbend(int channel, int value) {
    int c = editoptions.map[channel];
    if (ticks_ < from_)
        chase_.pitchbend(c, value);
    else if (SmfWriter* out = inrange())
        out->pitchbend(c, value);
    return 1;
}

int Editor::timedkeypressure(int channel, int n, int pressure) {
    if (ticks_ < from_)
        return 1;
    if (SmfWriter* out = inrange())
        out->keypressure(editoptions.map[channel], n, pressure);
    return 1;
}

int Editor::timedchanpressure(int channel, int pressure) {
    int c = editoptions.map[channel];
    if (ticks_ < from_)
        chase_.chanpressure(c, pressure);
    else if (SmfWriter* out = inrange())
        out->chanpressure(c, pressure);
    return 1;
}

// A reset before the cut is the state every channel starts from: what came before it on
// them is forgotten, its notes ended.
int Editor::reset(uint8_t kind, void (SmfWriter::*write)()) {
    if (editoptions.drop & DROPSYSEX)
        return 1;
    if (ticks_ < from_) {
        chase_.reset(kind);
        for (int c = 0; c < 16 && cutting_; c++)
            notes_.alloff(c);
    } else if (SmfWriter* out = inrange()) {
        (out->*write)();
    }
    return 1;
}

// The callbacks keep the contract of a callback inside a run: they read ticks_ and the
// fields that no event changes, and call no reading primitive.
int runeditor(FILE* in, const char* output) {
    SmfBound<Editor> editor(inputname, output, in);
    return editor.convert();
}
