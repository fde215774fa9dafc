// How the fuzz entry points report what they find: one line that starts with "finding:",
// naming the input when the replay runner gave its name, and then abort().
#ifndef SEQFILE_FUZZ_FINDING_H
#define SEQFILE_FUZZ_FINDING_H

#include <string>

[[noreturn]] void finding(const std::string& what);

#define CHECK(cond, what)                                \
    do {                                                 \
        if (!(cond))                                     \
            finding(std::string(what) + " (" #cond ")"); \
    } while (0)

#endif
