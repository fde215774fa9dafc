/*
 * Gives each test a folder of its own under GoogleTest's temporary directory, and runs the
 * recorder there over bytes stored as input.mid.
 */
#include "support/support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

std::string scratchpath(const std::string& name) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test processes that run at the same time out of each other's folders.
    std::string dir = testing::TempDir() + "seqfile-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    // Parameterized names hold slashes: Cases/ChanPipe.StatusAndOutput/stdinpipe becomes
    // Cases_ChanPipe.StatusAndOutput_stdinpipe, a single level that one mkdir can create.
    for (char& c : test)
        if (c == '/')
            c = '_';
    dir += "/" + test;
    // The folder cleared last: further calls from the same test find it equal and keep the files
    // already written.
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

RunResult runall(const std::vector<uint8_t>& file, uint16_t flags, uint8_t load,
                 bool withprogress) {
    std::string path = scratchpath("input.mid");
    writefile(path, file);
    Recorder<> r(path.c_str(), nullptr, load);
    // Both settings have to be in place before run() starts.
    r.setflags(flags);
    r.showprogress = withprogress;
    int result = r.run();
    return RunResult{r.log, result, r.geteventpos()};
}

std::string runlog(const std::vector<uint8_t>& file, uint16_t flags, uint8_t load,
                   bool withprogress) {
    return runall(file, flags, load, withprogress).log;
}
