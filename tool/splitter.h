// The splitter's reader: each track of a format-2 input becomes a format-0 file.
#ifndef SPLITSEQ_SPLITTER_H
#define SPLITSEQ_SPLITTER_H

#include "seqfile/seqfile"

// The tool's state, set from the command line and shared by main and the callbacks.
extern const char* inputname;
extern const char* outprefix;
extern int quiet;

class TrackSplitter : public SmfReader {
public:
    explicit TrackSplitter(const char* name);

    int header(int format, int ntracks, int division) override;
    int error(const char* message) override;
    int progress(int percent) override;

protected:
    // Ends the program with status. The tool exits; a harness that must go on after a
    // stop overrides it and must not return into the reader.
    virtual void quit(int status);
};

#endif
