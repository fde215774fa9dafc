// rawsplit: the limit of a split as a whole process, for bench/peers.sh: each MTrk chunk of
// in.mid copied to prefixN.mid with no look at what it holds (rawcopy.h).
#include <cstdio>

#include "bench/rawcopy.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: rawsplit prefix in.mid\n", stderr);
        return 1;
    }
    if (copychunks(argv[2], argv[1]) == 0) {
        perror(argv[2]);
        return 1;
    }
    return 0;
}
