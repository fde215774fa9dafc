// The finding report that the probe and the split model share, and the input it names.
#include "fuzz/harness.h"

#include <unistd.h>

#include <cstdlib>

#include "fuzz/finding.h"

// libFuzzer may close standard error to keep a chatty target quiet; findings are written
// to a copy taken before it can.
static const int reportfd = dup(2);
static std::string inputname_;

void setinputname(const char* name) { inputname_ = name != nullptr ? name : ""; }

void finding(const std::string& what) {
    std::string text = "finding: " + what;
    if (!inputname_.empty())
        text += "\n  input: " + inputname_;
    text += "\n";
    int fd = reportfd >= 0 ? reportfd : 2;
    if (write(fd, text.data(), text.size()) < 0) {
        // Nothing left to report through; the abort is the finding.
    }
    abort();
}
