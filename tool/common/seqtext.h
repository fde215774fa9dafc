// The text form of a MIDI file that dumpseq writes and undumpseq reads back (man page
// seqtext(5)): the names both tools give the items and the events, so that the two agree
// on every word.
#ifndef SEQTOOL_SEQTEXT_H
#define SEQTOOL_SEQTEXT_H

#include <cstdint>

// The first line of every text: the form's name and its version.
constexpr const char* SEQTEXTFIRST = "seqtext 1";

// The bytes a line of hexadecimal holds at most in the items that are only bytes (lead,
// headerdata, chunkdata, trailing): short enough to read, so that a long chunk is many lines.
constexpr int HEXLINE = 32;

// The channel messages by the high four bits of their status, 0x8 to 0xE, and the system
// messages F1 to FF by their low four bits; null for a status with no name of its own.
extern const char* const channelnames[7];
extern const char* const systemnames[16];
// The text meta events of types 1 to 7, by type; index 0 is null.
extern const char* const textnames[8];

// The meta events with a name and a fixed length of their own; any other type, or one of
// these with another length, is written as "meta TYPE HEX".
struct MetaName {
    uint8_t type;
    int8_t length;  // the data bytes the named form takes
    const char* name;
};
extern const MetaName metanames[9];

#endif
