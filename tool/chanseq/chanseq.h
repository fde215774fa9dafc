// The channel sorter's reader: a format-0 input (or the merged tracks of a format-1 one)
// becomes a format-1 file with a conductor track and one track per channel.
#ifndef CHANSEQ_CHANSEQ_H
#define CHANSEQ_CHANSEQ_H

#include "tool/common/merging.h"

// chanseq's command line for runtool(): its usage text, -o and -d.
extern const ToolCommand chancommand;

// One channel's track while the input is read, made when the channel's first message
// comes: written by the writer's rules (running status, the bend-range sequence) into a
// stream of the spool (openspool()), which goes when the track is released or the process
// ends, on any path. The stream holds a whole format-0 file of its own, so that the writer
// keeps its usual frame; what the output takes is the stretch from the track's name to its
// last event.
class ChannelTrack : public LabelledWriter {
public:
    // Writes into spool, which it closes, a header of division and the track with
    // "Channel N" as its name, N = channel + 1, at time 0.
    ChannelTrack(FILE* spool, int channel, int division);
    ~ChannelTrack() override;

    // A pause of 2^24 ticks or more is the conductor's to warn about, once, where the
    // merged stream has it (see ChannelSorter::deltatime()): the channel's step over one is
    // not warned about again. Every other warning is shown.
    void warning(const char* message) override;

    // Closes the file, starts a track in out, appends the track's name and events to it and
    // ends it at end, the time of the input's end: 1. When writing them had failed or the
    // file cannot be read back from its start, -1 after a message and nothing is started in
    // out; when a read fails partway, 0 after a message, the track ended with what was read.
    int copyto(SmfWriter& out, uint64_t end);

private:
    FILE* spool_;
    uint8_t streambuf_[64 * WINDOWSIZE];
};

// The output is written in one pass over the input without holding events in memory: the
// conductor track goes straight to the output, the destination, since it comes first, and
// each channel's messages go through the forwarder's channel routes to a track of its own
// in the spool (ChannelTrack), as the tracks must stand one after the other. A channel's
// track is made when its first message comes, so a channel that is not used costs
// nothing. At the end the tracks are copied after the conductor track in channel order. A
// pass per track instead would read the input seventeen times; the spool takes as much
// disk as the channel tracks, and each track is read back once.
//
// Every event stands at its time from the input's start in its own track, and every track
// ends at the time of the input's last event. The overrides below are what the sorter
// drops or redirects.
class ChannelSorter : public MergingTool<!SMFDIRECT> {
public:
    // Opens name itself unless f, a stream the caller opened and closes, is given, as the
    // other tools do. outname is kept, not copied.
    ChannelSorter(const char* name, const char* outname, FILE* f = nullptr);
    ~ChannelSorter() override;

    // Refuses, with its message and before any file exists, an input of format 2 or with a
    // track count the merger refuses; for any other creates the output with a header of its
    // own, format 1, and starts the conductor track.
    int header(int format, int ntracks, int division) override;
    // The conductor takes the merged stream's deltas, as the direct form's destination
    // does: it warns once of each pause of 2^24 ticks or more, and at the end its time is
    // the input's end. The forwarder still gives each of its events the reader's time,
    // which the deltas have made its own.
    int deltatime(uint32_t ticks) override {
        // A delta of 0, which most events at one time have, changes nothing.
        SmfWriter* out = getdest();
        if (ticks != 0 && out != nullptr)
            out->deltatime(ticks);
        return 1;
    }

    // The channel messages go to their channel's track, made by the first of them; a
    // channel whose track cannot be made is left out. Each controller's callback, and so
    // the reader's rpnlsb(), rpnmsb() and bendrange(), comes through control() as the
    // control change it is, which the writer writes alike. Forced inline, as the
    // forwarder's are (see SmfForwarder).
    [[gnu::always_inline]] int program(int channel, int program) override {
        return sorted<&SmfWriter::program>(channel, program);
    }
    [[gnu::always_inline]] int control(int channel, int controller, int value) override {
        return sorted<&SmfWriter::control>(channel, controller, value);
    }
    [[gnu::always_inline]] int bankselect(int channel, int value) override {
        return control(channel, 0, value);
    }
    [[gnu::always_inline]] int modulation(int channel, int value) override {
        return control(channel, 1, value);
    }
    [[gnu::always_inline]] int breath(int channel, int value) override {
        return control(channel, 2, value);
    }
    [[gnu::always_inline]] int foot(int channel, int value) override {
        return control(channel, 4, value);
    }
    [[gnu::always_inline]] int portamentotime(int channel, int value) override {
        return control(channel, 5, value);
    }
    [[gnu::always_inline]] int dataentry(int channel, int value) override {
        return control(channel, 6, value);
    }
    [[gnu::always_inline]] int volume(int channel, int value) override {
        return control(channel, 7, value);
    }
    [[gnu::always_inline]] int pan(int channel, int value) override {
        return control(channel, 10, value);
    }
    [[gnu::always_inline]] int expression(int channel, int value) override {
        return control(channel, 11, value);
    }
    [[gnu::always_inline]] int banklsb(int channel, int value) override {
        return control(channel, 32, value);
    }
    [[gnu::always_inline]] int sustain(int channel, int value) override {
        return control(channel, 64, value);
    }
    [[gnu::always_inline]] int reverb(int channel, int value) override {
        return control(channel, 91, value);
    }
    [[gnu::always_inline]] int chorus(int channel, int value) override {
        return control(channel, 93, value);
    }
    [[gnu::always_inline]] int dataincrement(int channel, int value) override {
        return control(channel, 96, value);
    }
    [[gnu::always_inline]] int datadecrement(int channel, int value) override {
        return control(channel, 97, value);
    }
    [[gnu::always_inline]] int noteon(int channel, int note, int velocity) override {
        return sorted<&SmfWriter::noteon>(channel, note, velocity);
    }
    [[gnu::always_inline]] int noteoff(int channel, int note, int velocity) override {
        return sorted<&SmfWriter::noteoff>(channel, note, velocity);
    }
    [[gnu::always_inline]] int pitchbend(int channel, int value) override {
        return sorted<&SmfWriter::pitchbend>(channel, value);
    }
    [[gnu::always_inline]] int keypressure(int channel, int note, int pressure) override {
        return sorted<&SmfWriter::keypressure>(channel, note, pressure);
    }
    [[gnu::always_inline]] int chanpressure(int channel, int pressure) override {
        return sorted<&SmfWriter::chanpressure>(channel, pressure);
    }
    // A channel message delivered raw, which only a subclass's flags bring, goes to its
    // channel's track at the reader's time: the forwarder would send it to the destination,
    // the conductor.
    int rawevent(int status, int32_t length, const uint8_t* data) override;

protected:
    // Ends the conductor track and appends the channel tracks, in channel order, to the
    // output, then releases every channel track; 0 when any of it failed or a channel was
    // left out. The output stays open. After a fault too, the channel tracks read so far
    // follow the conductor.
    int endtracks() override;

private:
    // A channel message to the forwarder once its channel has its track; nothing when that
    // track cannot be made. A channel outside 0..15 goes on to the forwarder's check.
    template <auto op, typename... Args>
    [[gnu::always_inline]] int sorted(int channel, Args... args) {
        if ((unsigned)channel < 16 && tracks_[channel] == nullptr && !opentrack(channel))
            return 1;
        return message<op>(channel, args...);
    }
    // Makes channel's track and routes the channel to it: 1, or 0 when the spool or memory
    // fails, after its message and "channel N left out: its track could not be made", and
    // from then on for that channel without one.
    int opentrack(int channel);
    void releasetracks();

    ChannelTrack* tracks_[16];
    uint16_t leftout_;  // one bit per channel whose track could not be made
};

#endif
