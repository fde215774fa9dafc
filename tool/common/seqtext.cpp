/*
 * Fixed word tables for MIDI events: three are indexed by status bits or meta type, while each row
 * of metanames carries its own type.
 */
#include "tool/common/seqtext.h"

// Status 0x90 has the high bits 9, so its index is 9 - 8 = 1, note-on.
const char* const channelnames[7] = {"note-off", "note-on",          "key-pressure", "control",
                                     "program",  "channel-pressure", "pitch-bend"};

const char* const systemnames[16] = {
    nullptr, nullptr, "song-position", "song-select", nullptr, nullptr, "tune-request",   nullptr,
    "clock", nullptr, "start",         "continue",    "stop",  nullptr, "active-sensing", nullptr};

const char* const textnames[8] = {nullptr,      "text",  "copyright", "track-name",
                                  "instrument", "lyric", "marker",    "cue-point"};

// The -1 of 0x7F is no byte count: its data has no fixed length.
const MetaName metanames[9] = {
    {0x00, 2, "sequence-number"}, {0x20, 1, "channel-prefix"}, {0x21, 1, "port"},
    {0x2F, 0, "end-of-track"},    {0x51, 3, "tempo"},          {0x54, 5, "smpte-offset"},
    {0x58, 4, "time-signature"},  {0x59, 2, "key-signature"},  {0x7F, -1, "sequencer-specific"},
};
