#include "support/program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "support/support.h"

static std::string slurp(const std::string& path) {
    std::vector<uint8_t> bytes = readfile(path);
    return std::string(bytes.begin(), bytes.end());
}

ProgramRun runprogram(const std::string& path, const std::vector<std::string>& args,
                      const std::string& dir, const ProgramInput& input) {
    // The outputs go to files rather than pipes, so a program that prints much cannot
    // block on a full pipe while we wait for it.
    std::string outpath = scratchpath(".stdout"), errpath = scratchpath(".stderr");
    int feed[2] = {-1, -1};
    if (input.kind == ProgramInput::FROMPIPE && pipe(feed) != 0)
        return ProgramRun{-1, "", "cannot make a pipe"};
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = input.kind == ProgramInput::FROMPIPE   ? feed[0]
                 : input.kind == ProgramInput::FROMFILE ? open(input.path.c_str(), O_RDONLY)
                                                        : open("/dev/null", O_RDONLY);
        if (feed[1] >= 0)
            close(feed[1]);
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
    if (feed[0] >= 0) {
        close(feed[0]);
        // The program may exit without reading: a closed pipe is then no fault of the test.
        void (*saved)(int) = signal(SIGPIPE, SIG_IGN);
        size_t done = 0;
        while (pid > 0 && done < input.bytes.size()) {
            ssize_t n = write(feed[1], input.bytes.data() + done, input.bytes.size() - done);
            if (n <= 0)
                break;
            done += (size_t)n;
        }
        close(feed[1]);
        signal(SIGPIPE, saved);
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
