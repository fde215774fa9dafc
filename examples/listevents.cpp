// listevents: prints the notes and program changes of all tracks in time order.
#include <cstdio>

#include <seqfile/seqfile>

class EventLister : public seqfile::TrackMerger {
public:
    EventLister(const char* name, FILE* f) : TrackMerger(name, f) {}

    int noteon(int channel, int note, int velocity) override {
        return show(channel, "note on", seqfile::notename(note), velocity);
    }
    int noteoff(int channel, int note, int velocity) override {
        return show(channel, "note off", seqfile::notename(note), velocity);
    }
    // On channel 9 the program selects a drum kit.
    int program(int channel, int program) override {
        return show(channel, "program", seqfile::programname(program, channel), program);
    }

private:
    // ticks_ and mstime_ hold the event's time on the merged timeline, curtrack_ the
    // track it comes from.
    int show(int channel, const char* what, const char* name, int value) {
        printf("%8lu ticks %8lu ms  track %-3d channel %-2d %-8s %-12s %d\n", (unsigned long)ticks_,
               (unsigned long)mstime_, curtrack_, channel, what, name, value);
        return 1;
    }
};

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: listevents file.mid\n");
        return 2;
    }
    // Opened here so that a missing file is reported as such, not as a file without a
    // header: the merger reads nothing until run().
    FILE* f = fopen(argv[1], "rb");
    if (f == nullptr) {
        perror(argv[1]);
        return 1;
    }
    int ok;
    {
        EventLister lister(argv[1], f);
        ok = lister.run();  // faults in the file are printed by the default error()
    }
    fclose(f);
    return ok ? 0 : 1;
}
