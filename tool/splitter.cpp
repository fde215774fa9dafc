#include "tool/splitter.h"

#include <cstdlib>

const char* inputname = nullptr;
const char* outprefix = "out";
int quiet = 0;

TrackSplitter::TrackSplitter(const char* name) : SmfReader(name, nullptr, 0) {}

int TrackSplitter::header(int format, int, int) {
    if (format != 2) {
        fprintf(stderr, "This file is not midi format 2. Its format %d.\n", format);
        quit(1);
    }
    return 1;
}

int TrackSplitter::error(const char* message) {
    printf("// error: %s\n", message);
    quit(1);
    return 0;  // an override of quit() may not be declared to end the program
}

int TrackSplitter::progress(int percent) {
    if (!quiet)
        fprintf(stderr, "%-3d%%\r", percent);
    return 1;
}

void TrackSplitter::quit(int status) {
    fflush(stdout);
    exit(status);
}
