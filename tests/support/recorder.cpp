/*
 * Formats event data for log lines and filters finished logs.
 */
#include "support/recorder.h"

#include <sstream>

#include "support/bytes.h"

std::string datatext(int32_t length, const uint8_t* data) {
    if (data == nullptr)
        return "null";
    // Checked before hexstring() reads, so at most WINDOWSIZE bytes are touched.
    if (length > WINDOWSIZE)
        return "overlong";
    return length > 0 ? hexstring(data, (size_t)length) : "empty";
}

std::string eventlines(const std::string& log) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        // The space after each name matches whole names; endoffile has no arguments.
        if (line.rfind("header ", 0) == 0 || line.rfind("trackstart ", 0) == 0 ||
            line.rfind("trackend ", 0) == 0 || line == "endoffile")
            continue;
        out += line + "\n";
    }
    return out;
}
