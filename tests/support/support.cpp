#include "support/support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::vector<uint8_t> hexbytes(const char* text) {
    std::vector<uint8_t> bytes;
    const char* p = text;
    while (*p) {
        if (p[0] == '/' && p[1] == '/') {
            while (*p && *p != '\n')
                p++;
        } else if (isxdigit((unsigned char)p[0]) && isxdigit((unsigned char)p[1])) {
            char pair[3] = {p[0], p[1], 0};
            bytes.push_back((uint8_t)strtoul(pair, nullptr, 16));
            p += 2;
        } else if (isspace((unsigned char)*p)) {
            p++;
        } else {
            ADD_FAILURE() << "bad hex text at: " << p;
            break;
        }
    }
    return bytes;
}

std::string hexstring(const uint8_t* data, size_t len) {
    std::string s;
    char hex[4];
    for (size_t i = 0; i < len; i++) {
        snprintf(hex, sizeof hex, i ? " %02X" : "%02X", data[i]);
        s += hex;
    }
    return s;
}

std::string hexstring(const std::vector<uint8_t>& bytes) {
    return hexstring(bytes.data(), bytes.size());
}

std::string scratchpath(const std::string& name) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = testing::TempDir() + "seqfile-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    for (char& c : test)
        if (c == '/')
            c = '_';
    dir += "/" + test;
    static std::string made;
    if (made != dir) {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot clear " << dir;
        mkdir(dir.c_str(), 0755);
        made = dir;
    }
    return dir + "/" + name;
}

void writefile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::vector<uint8_t> readfile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    uint8_t block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    fclose(f);
    return bytes;
}

bool fileexists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}
