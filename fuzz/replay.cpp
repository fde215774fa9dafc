// Replays inputs through every fuzz entry point, built with the ordinary compiler so that
// the seed corpus and each finding ever kept run with the tests. Arguments are files or
// folders; a folder's files run in name order, dot files left out.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "support/files.h"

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
        for (const std::string& name : listfolder(argv[i]))
            if (name[0] != '.')
                paths.push_back(std::string(argv[i]) + "/" + name);
    }
    std::vector<uint8_t> bytes;
    for (const std::string& path : paths) {
        if (!readfile(path, bytes)) {
            perror(path.c_str());
            return 2;
        }
        setinputname(path.c_str());
        fuzzreader(bytes.data(), bytes.size());
        fuzzmerger(bytes.data(), bytes.size());
        fuzzsplit(bytes.data(), bytes.size());
        fuzzmerge(bytes.data(), bytes.size());
        fuzzchanseq(bytes.data(), bytes.size());
        fuzzdump(bytes.data(), bytes.size());
        fuzzundump(bytes.data(), bytes.size());
        fuzzinfoseq(bytes.data(), bytes.size());
        fuzzeditseq(bytes.data(), bytes.size());
    }
    printf("replayed %zu inputs\n", paths.size());
    return paths.empty() ? 2 : 0;
}
