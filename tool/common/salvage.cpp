/*
 * Turns away an input whose track count a tool cannot take, and warns at most once per object and
 * kind about channel prefixes and differing ports left out.
 */
#include "tool/common/salvage.h"

int refusetrackcount(int ntracks, int most, const char* takes) {
    if (ntracks == 0) {
        showlabel(stderr);
        fputs("This file has no tracks.\n", stderr);
        return 1;
    }
    if (ntracks > most) {
        showlabel(stderr);
        fprintf(stderr, "This file has %d tracks; %s at most %d.\n", ntracks, takes, most);
        return 1;
    }
    return 0;
}

void LeftOutEvents::channelprefix(SmfReader& reader) {
    if (!prefixwarned_) {
        prefixwarned_ = 1;
        reader.warning(
            "channel prefix left out: the merged track cannot keep the channels it names");
    }
}

void LeftOutEvents::port(SmfReader& reader, int port) {
    // For ports 0, 0, 1, 2 the first is only remembered, its repeat is silent, 1 warns, and 2
    // finds the flag already set.
    if (firstport_ < 0) {
        firstport_ = (int16_t)port;
    } else if (port != firstport_ && !portwarned_) {
        portwarned_ = 1;
        reader.warning("tracks on more than one port: port events left out, all play on one port");
    }
}
