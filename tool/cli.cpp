#include "tool/cli.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The usage text on stream, then the program ends with status.
[[noreturn]] static void usage(FILE* stream, int status) {
    fputs(
        "splitseq splits midi2 sequences into some midi0 sequences\n"
        "usage: splitseq [-q] [-prefix out] midi2fmt.mid\n"
        "-q\tbe quiet\n"
        "-prefix out\tuses out as prefix for output filenames out*.mid\n",
        stream);
    exit(status);
}

void parseargs(int argc, char** argv) {
    int arg = 1;
    // Options count only before the file name; whatever follows it is ignored.
    while (arg < argc && argv[arg][0] == '-') {
        if (strcmp(argv[arg], "-q") == 0) {
            quiet = 1;
            arg++;
        } else if (strcmp(argv[arg], "-prefix") == 0) {
            arg++;
            if (arg < argc)
                outprefix = argv[arg++];
            else
                fputs("option -prefix needs a parameter\n", stderr);
        } else if (strcmp(argv[arg], "--help") == 0) {
            // The two long options are extras that the usage text does not list. Their
            // text was asked for, so it goes to standard output with status 0; nothing
            // after them is looked at.
            usage(stdout, 0);
        } else if (strcmp(argv[arg], "--version") == 0) {
            printf("splitseq %s\n", getversion());
            exit(0);
        } else {
            fprintf(stderr, "invalid option %s\n", argv[arg]);
            usage(stderr, 1);
        }
    }
    if (arg >= argc)
        usage(stderr, 1);
    inputname = argv[arg];
}

// A directory can open for reading and then reads as nothing, and the reader must seek in
// its input; either would otherwise be reported as a file without a MIDI header.
int checkinput(const ByteSource& source, const char* name) {
    struct stat st;
    if (source.getfile() != nullptr && fstat(fileno(source.getfile()), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
        fprintf(stderr, "%s: %s\n", name, strerror(EISDIR));
        return 0;
    }
    if (source.getsize() < 0) {
        fprintf(stderr, "%s: input is not a seekable file\n", name);
        return 0;
    }
    return 1;
}

int runsplitter(TrackSplitter& splitter) {
    if (splitter.getfile() == nullptr) {
        perror(inputname);
        return 1;
    }
    if (!checkinput(splitter, inputname))
        return 1;
    int status = 0;
    // A fault the reader reports ends the program in error(); this is the path of a
    // reading stage that stopped without a report, and it is a failure all the same.
    if (!splitter.run()) {
        fprintf(stderr, "%s: midi read error at %04lX\n", inputname,
                (unsigned long)splitter.geteventpos());
        status = 1;
    }
    // A track that reading left open without a report still gets a complete file.
    closeoutput();
    if (outputfailed)
        status = 1;
    return status;
}
