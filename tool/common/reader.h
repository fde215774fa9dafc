// ToolReader, the reader that every tool derives from: the check of the opened input, the
// events forwarded to the tool's output and its completion, the reader's warnings under the
// input's label, the message of a read that stopped without a report, and the stop from
// inside a callback.
#ifndef SEQTOOL_READER_H
#define SEQTOOL_READER_H

#include <cstdio>

#include "tool/common/command.h"
#include "tool/common/output.h"
#include "tool/common/run.h"

// A tool's reader: every event goes to the tool's output, the destination, through
// SmfForwarder (the direct form unless the tool routes channels to writers of their own).
// What a fault that the reader reports does is each tool's own: splitseq completes its
// output and ends the program, the merging tools salvage (salvage.h). A tool derives from it
// and overrides only what it drops or redirects.
template <class Base, bool DIRECT = SMFDIRECT>
class ToolReader : public SmfForwarder<Base, DIRECT> {
public:
    using SmfForwarder<Base, DIRECT>::SmfForwarder;
    ~ToolReader() override { closeoutput(); }

    // Completes and closes the destination, if one is open, deletes it and clears every
    // destination; 0 when a write, the close or the copy out of a temporary file failed
    // (each is reported), which also sets getoutputfailed(). Writers set for single
    // channels are the tool's to close.
    int closeoutput() {
        SmfWriter* out = this->getdest();
        if (out == nullptr)
            return 1;
        this->cleardest();
        int ok = finishoutput(out);
        delete out;
        if (!ok)
            outputfailed_ = 1;
        return ok;
    }
    int getoutputfailed() const { return outputfailed_; }

    // In a run of several inputs the reader's text follows the input's name.
    int warning(const char* message) override {
        showlabel(stderr);
        return Base::warning(message);
    }

    // Whether the input opened and can be read: 1, or 0 after the system's message for a
    // file that could not be opened (perror()) or checkinput()'s.
    int inputok() {
        if (this->getfile() == nullptr) {
            perror(inputname);
            return 0;
        }
        return checkinput(*this, inputname);
    }

protected:
    // "NAME: midi read error at XXXX" on standard error, with inputname and the event
    // position in hexadecimal: reading stopped early without reporting a fault.
    void showstopped() const {
        fprintf(stderr, "%s: midi read error at %04lX\n", inputname,
                (unsigned long)this->geteventpos());
    }

    // Ends the program with status, or the input's run inside runtool() (stoprun()); a
    // harness that must go on after a stop overrides it and must not return into the
    // reader.
    virtual void quit(int status) { stoprun(status); }

private:
    int outputfailed_ = 0;
};

#endif
