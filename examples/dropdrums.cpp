// dropdrums: copies a MIDI file without its drum channel.
#include <cstdio>

#include <seqfile/seqfile>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: dropdrums in.mid out.mid\n");
        return 2;
    }
    seqfile::SmfCopier copier(argv[1]);
    if (copier.getfile() == nullptr) {
        perror(argv[1]);
        return 1;
    }
    seqfile::SmfWriter writer(argv[2]);
    if (writer.getf() == nullptr) {
        perror(argv[2]);
        return 1;
    }
    copier.setdest(&writer);
    copier.dropchannel(9);  // channels count from 0: this is the General MIDI drum channel
    int read = copier.run();
    // close() completes the file: the header's track count, the last track's length.
    int written = writer.close();
    return read && written ? 0 : 1;
}
