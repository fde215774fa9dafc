// countnotes: prints how many notes a MIDI file holds.
#include <cstdio>

#include <seqfile/seqfile>

class NoteCounter : public seqfile::SmfReader {
public:
    explicit NoteCounter(const char* name) : SmfReader(name) {}

    long notes = 0;

    // A note-on of velocity 0 ends a note; the reader reports it as noteoff().
    int noteon(int /*channel*/, int /*note*/, int /*velocity*/) override {
        notes++;
        return 1;
    }
};

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: countnotes file.mid\n");
        return 2;
    }
    NoteCounter counter(argv[1]);
    if (counter.getfile() == nullptr) {
        perror(argv[1]);
        return 1;
    }
    // On a fault in the file the default error() has printed it on standard error.
    if (!counter.run())
        return 1;
    printf("%ld notes\n", counter.notes);
    return 0;
}
