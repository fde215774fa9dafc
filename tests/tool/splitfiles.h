// Inputs for the tool's tests and the way they run it.
#ifndef SEQFILE_TESTS_TOOL_SPLITFILES_H
#define SEQFILE_TESTS_TOOL_SPLITFILES_H

#include <dirent.h>

#include <set>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/support.h"

// A format-2 file: the header with ntracks and division, then one MTrk chunk per body.
// Only the chunk lengths are counted here; every byte of the bodies is as written.
inline std::vector<uint8_t> format2(int ntracks, int division,
                                    const std::vector<std::string>& bodies) {
    std::vector<uint8_t> file = hexbytes("4D 54 68 64 00 00 00 06 00 02");
    file.push_back((uint8_t)(ntracks >> 8));
    file.push_back((uint8_t)ntracks);
    file.push_back((uint8_t)(division >> 8));
    file.push_back((uint8_t)division);
    for (const std::string& body : bodies) {
        std::vector<uint8_t> bytes = hexbytes(body.c_str());
        std::vector<uint8_t> head = hexbytes("4D 54 72 6B");
        file.insert(file.end(), head.begin(), head.end());
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back((uint8_t)(bytes.size() >> shift));
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    return file;
}

inline std::vector<uint8_t> format2(int division, const std::vector<std::string>& bodies) {
    return format2((int)bodies.size(), division, bodies);
}

// The scratch folder the tool runs in, so that the default names land there.
inline std::string scratchdir() { return scratchpath(""); }

// The names in dir, without ".", "..", the captured outputs of runprogram() and inputs.
inline std::set<std::string> leftovers(const std::string& dir,
                                       const std::set<std::string>& inputs) {
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (dirent* e = readdir(d))
        names.insert(e->d_name);
    closedir(d);
    for (const char* known : {".", "..", ".stdout", ".stderr"})
        names.erase(known);
    for (const std::string& in : inputs)
        names.erase(in);
    return names;
}

inline ProgramRun split(const std::vector<std::string>& args) {
    return runprogram(SPLITSEQ_PATH, args, scratchdir());
}

#endif
