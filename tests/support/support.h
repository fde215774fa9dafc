// Helpers shared by the test programs: byte strings written as commented hex, and files
// in a scratch folder.
#ifndef SEQFILE_TESTS_SUPPORT_H
#define SEQFILE_TESTS_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

// Hex byte pairs separated by white space; "//" starts a comment to the end of the line.
std::vector<uint8_t> hexbytes(const char* text);
// "4D 54 ..." for logs and failure messages.
std::string hexstring(const uint8_t* data, size_t len);
std::string hexstring(const std::vector<uint8_t>& bytes);

// A path for name inside a scratch folder of the running test, which is made empty on
// first use by each test.
std::string scratchpath(const std::string& name);
void writefile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readfile(const std::string& path);
bool fileexists(const std::string& path);

#endif
