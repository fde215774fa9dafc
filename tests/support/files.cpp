/*
 * Reads, writes and lists whole files through stdio and POSIX calls. A failed open gives an empty
 * result when reading and an exception when writing.
 */
#include "support/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

bool readfile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    uint8_t block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    fclose(f);
    return true;
}

std::vector<uint8_t> readfile(const std::string& path) {
    std::vector<uint8_t> bytes;
    readfile(path, bytes);
    return bytes;
}

void writefile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        throw std::runtime_error("cannot create " + path);
    // An empty vector skips fwrite() and still leaves an empty file, since fopen() has created it.
    bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose() flushes what is still buffered, so its result counts too; it comes first so that
    // the file is closed even after a short write.
    if (fclose(f) != 0 || !written)
        throw std::runtime_error("cannot write " + path);
}

bool fileexists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> listfolder(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    }
    closedir(d);
    // readdir() gives names in no set order.
    std::sort(names.begin(), names.end());
    return names;
}
