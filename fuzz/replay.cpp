// Replays inputs through every fuzz entry point, built with the ordinary compiler so that
// the seed corpus and each finding ever kept run with the tests. Arguments are files or
// folders; a folder's files run in name order, dot files left out.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/harness.h"

static bool readall(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bytes.clear();
    uint8_t block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    fclose(f);
    return true;
}

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    for (int i = 1; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            perror(argv[i]);
            return 2;
        }
        if (!S_ISDIR(st.st_mode)) {
            paths.push_back(argv[i]);
            continue;
        }
        std::vector<std::string> names;
        if (DIR* d = opendir(argv[i])) {
            while (struct dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            paths.push_back(std::string(argv[i]) + "/" + name);
    }
    std::vector<uint8_t> bytes;
    for (const std::string& path : paths) {
        if (!readall(path, bytes)) {
            perror(path.c_str());
            return 2;
        }
        setinputname(path.c_str());
        fuzzreader(bytes.data(), bytes.size());
        fuzzmerger(bytes.data(), bytes.size());
        fuzzsplit(bytes.data(), bytes.size());
        fuzzmerge(bytes.data(), bytes.size());
    }
    printf("replayed %zu inputs\n", paths.size());
    return paths.empty() ? 2 : 0;
}
