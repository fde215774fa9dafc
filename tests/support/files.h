// Whole files and folder listings, free of GoogleTest like bytes.h.
#ifndef SEQFILE_TESTS_FILES_H
#define SEQFILE_TESTS_FILES_H

#include <cstdint>
#include <string>
#include <vector>

// The bytes of the file; false, with bytes empty, when it cannot be opened.
bool readfile(const std::string& path, std::vector<uint8_t>& bytes);
// The bytes of the file, or none when it cannot be opened.
std::vector<uint8_t> readfile(const std::string& path);
// Creates or replaces the file; one that cannot be written throws std::runtime_error.
void writefile(const std::string& path, const std::vector<uint8_t>& bytes);
bool fileexists(const std::string& path);
// The names in the folder in byte order, "." and ".." left out; none when it cannot be read.
std::vector<std::string> listfolder(const std::string& dir);

#endif
