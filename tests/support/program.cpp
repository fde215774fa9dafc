#include "support/program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/support.h"

static std::string slurp(const std::string& path) {
    std::vector<uint8_t> bytes = readfile(path);
    return std::string(bytes.begin(), bytes.end());
}

ProgramRun runprogram(const std::string& path, const std::vector<std::string>& args,
                      const std::string& dir) {
    // The outputs go to files rather than pipes, so a program that prints much cannot
    // block on a full pipe while we wait for it.
    std::string outpath = scratchpath(".stdout"), errpath = scratchpath(".stderr");
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    ProgramRun run{-1, "", ""};
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
        if (WIFEXITED(wstatus))
            run.status = WEXITSTATUS(wstatus);
        else if (WIFSIGNALED(wstatus))
            run.status = 128 + WTERMSIG(wstatus);
    }
    run.out = slurp(outpath);
    run.err = slurp(errpath);
    return run;
}
