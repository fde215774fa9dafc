/*
 * Starts a program with fork() and execv(), feeds and empties its pipes from one loop, and reports
 * its status and output. Standard error, and standard output unless a pipe is asked for, go to
 * scratch files that slurp() reads after the loop. A descriptor of -1 is closed or was never
 * opened, and the loop runs until the child is reaped and both pipe ends held here are -1.
 */
#include "support/program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "support/support.h"

static std::string slurp(const std::string& path) {
    std::vector<uint8_t> bytes = readfile(path);
    return std::string(bytes.begin(), bytes.end());
}

ProgramRun runprogram(const std::string& path, const std::vector<std::string>& args,
                      const std::string& dir, const ProgramInput& input,
                      const ProgramSetup& setup) {
    // The outputs go to files rather than pipes unless the test asks for a pipe, so a
    // program that prints much cannot block on a full pipe while we wait for it; a pipe is
    // emptied as the program writes.
    std::string outpath = scratchpath(".stdout"), errpath = scratchpath(".stderr");
    int feed[2] = {-1, -1}, drain[2] = {-1, -1};
    if (input.kind == ProgramInput::FROMPIPE && pipe(feed) != 0)
        return ProgramRun{-1, "", "cannot make a pipe"};
    if (setup.output != ProgramSetup::TOFILE && pipe(drain) != 0)
        return ProgramRun{-1, "", "cannot make a pipe"};
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = input.kind == ProgramInput::FROMPIPE   ? feed[0]
                 : input.kind == ProgramInput::FROMFILE ? open(input.path.c_str(), O_RDONLY)
                                                        : open("/dev/null", O_RDONLY);
        // The child must drop its copy of the writing end, or it would never see the end of its
        // own input.
        if (feed[1] >= 0)
            close(feed[1]);
        if (drain[0] >= 0)
            close(drain[0]);
        int out =
            drain[1] >= 0 ? drain[1] : open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 126 marks a failed setup and 127 below a failed execv(); _exit() skips the exit handlers
        // inherited from the test.
        if (in < 0 || out < 0 || err < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Comes after the opens, so relative input and output paths belong to the test's folder,
        // while a relative program path is looked up from dir.
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(126);
        // putenv() keeps the pointer itself; the strings last until execv() copies them.
        for (const std::string& setting : setup.env)
            putenv(const_cast<char*>(setting.c_str()));
        // The test's own disposition of SIGPIPE would otherwise reach the program.
        signal(SIGPIPE, SIG_DFL);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // With these copies closed, a write fails once no process can read the input, and a read can
    // reach the end of the output.
    if (feed[0] >= 0)
        close(feed[0]);
    if (drain[1] >= 0)
        close(drain[1]);
    if (setup.output == ProgramSetup::CLOSEDPIPE && drain[0] >= 0) {
        close(drain[0]);
        drain[0] = -1;
    }
    // A blocking write to a full pipe would stop the loop from emptying the output and from
    // watching the deadline.
    if (feed[1] >= 0)
        fcntl(feed[1], F_SETFL, O_NONBLOCK);
    // The program may exit without reading: a closed pipe is then no fault of the test.
    void (*saved)(int) = signal(SIGPIPE, SIG_IGN);
    ProgramRun run{-1, "", ""};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(setup.seconds);
    size_t fed = 0;
    // A failed fork() counts as exited, so nothing is waited for and the status stays -1.
    int wstatus = 0, exited = pid <= 0, killed = 0;
    if (feed[1] >= 0 && input.bytes.empty()) {
        close(feed[1]);
        feed[1] = -1;
    }
    // Feeds standard input, empties the output pipe and waits, all until the deadline.
    while (!exited || feed[1] >= 0 || drain[0] >= 0) {
        long left = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0 && !killed) {
            kill(pid, SIGKILL);
            killed = 1;
            // Whatever still holds the pipes open, the run is over.
            for (int* fd : {&feed[1], &drain[0]}) {
                if (*fd >= 0)
                    close(*fd);
                *fd = -1;
            }
        }
        struct pollfd fds[2];
        int n = 0;
        if (feed[1] >= 0)
            fds[n++] = {feed[1], POLLOUT, 0};
        if (drain[0] >= 0)
            fds[n++] = {drain[0], POLLIN, 0};
        // With no descriptors left this is just a 10 ms sleep between calls of waitpid().
        poll(fds, (nfds_t)n, 10);
        for (int i = 0; i < n; i++) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == feed[1]) {
                ssize_t put = write(feed[1], input.bytes.data() + fed, input.bytes.size() - fed);
                // A pipe may take only part: after 4096 of 10000 bytes the next write starts at
                // 4096.
                if (put > 0)
                    fed += (size_t)put;
                if ((put < 0 && errno != EAGAIN && errno != EINTR) || fed == input.bytes.size()) {
                    close(feed[1]);
                    feed[1] = -1;
                }
            } else {
                char block[4096];
                ssize_t got = read(drain[0], block, sizeof block);
                if (got > 0) {
                    run.out.append(block, (size_t)got);
                } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    close(drain[0]);
                    drain[0] = -1;
                }
            }
        }
        // Does not block; output left in the pipe is still read after this, until its end or the
        // deadline.
        if (!exited && waitpid(pid, &wstatus, WNOHANG) == pid) {
            exited = 1;
            // Nothing reads standard input any more.
            if (feed[1] >= 0)
                close(feed[1]);
            feed[1] = -1;
        }
    }
    signal(SIGPIPE, saved);
    // A program ended by SIGPIPE, signal 13, gives 141.
    if (pid > 0) {
        if (WIFEXITED(wstatus))
            run.status = WEXITSTATUS(wstatus);
        else if (WIFSIGNALED(wstatus))
            run.status = 128 + WTERMSIG(wstatus);
    }
    if (setup.output == ProgramSetup::TOFILE)
        run.out = slurp(outpath);
    run.err = slurp(errpath);
    if (killed)
        run.err += "[still running after " + std::to_string(setup.seconds) + " s: killed]";
    return run;
}
