#include "tool/common/merging.h"

#include <cstdio>

int refusemerged(int format, int ntracks) {
    if (format == 2) {
        showlabel(stderr);
        fputs(
            "This file is midi format 2: its tracks are separate sequences; splitseq "
            "splits them.\n",
            stderr);
        return 1;
    }
    if (ntracks == 0) {
        showlabel(stderr);
        fputs("This file has no tracks.\n", stderr);
        return 1;
    }
    return 0;
}
