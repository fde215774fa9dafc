/*
 * Screens an input's format, then its track count against TrackMerger's limit.
 */
#include "tool/common/merging.h"

#include <cstdio>

// Format 2 returns 1 whatever ntracks is, so such an input gets one message.
int refusemerged(int format, int ntracks) {
    if (format == 2) {
        showlabel(stderr);
        fputs(
            "This file is midi format 2: its tracks are separate sequences; splitseq "
            "splits them.\n",
            stderr);
        return 1;
    }
    return refusetrackcount(ntracks, TrackMerger::MAXTRACKS, nullptr);
}
