// The run of a tool over its inputs: standard input and output as "-", an output that
// cannot seek written through a temporary file, and a run over several inputs into a
// folder (-d), each input's messages under its name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tool/common/cli.h"

namespace {

// The stop of one input's run inside runtool(), thrown by stoprun() from a callback and
// caught where that run began: the reader and its writer are destroyed on the way, as on a
// return, and the next input follows.
struct RunStop {
    int status;
};

int running = 0;              // inside runtool(): a stop ends the input's run, not the program
const char* label = nullptr;  // the input's name in a run of several inputs
int outputsmade = 0;          // writers that openoutput() made, for runfolder()

// Copies what from holds from its position on to to; 0 with errno set when a read or a
// write failed.
int copyfd(int from, int to) {
    static uint8_t block[64 * WINDOWSIZE];
    for (;;) {
        ssize_t got = read(from, block, sizeof block);
        if (got == 0)
            return 1;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(to, block + done, (size_t)(got - done));
            if (put < 0 && errno != EINTR)
                return 0;
            if (put > 0)
                done += put;
        }
    }
}

// What perror(name) prints for error, after the label.
void showsystemerror(const char* name, int error) {
    showlabel(stderr);
    if (name[0] != 0)
        fprintf(stderr, "%s: ", name);
    fprintf(stderr, "%s\n", strerror(error));
}

// The writer of a tool's output. Its reports follow the input's label. An output that
// cannot seek goes to a temporary file first, which finish() copies to the destination
// once it is complete: the writer patches lengths and counts behind what it wrote.
class ToolWriter : public LabelledWriter {
public:
    // Writes name, or the temporary file path whose descriptor is tempfd when tempfd is not
    // negative: its destination is then destfd, closed here when ownsdest is set, or when
    // destfd is negative name itself, opened once the file is complete (a FIFO, whose
    // open waits for a reader).
    ToolWriter(const char* path, const char* name, int tempfd, int destfd, int ownsdest)
        : LabelledWriter(path),
          name_(name),
          tempfd_(tempfd),
          destfd_(destfd),
          ownsdest_((uint8_t)ownsdest),
          copyfailed_(0) {}
    ~ToolWriter() override { finish(); }

    // close(), then the copy of a complete temporary file; 1 when all of it succeeded.
    // Later calls return the same outcome.
    int finish();

private:
    std::string name_;
    int tempfd_;
    int destfd_;
    uint8_t ownsdest_;
    uint8_t copyfailed_;
};

int ToolWriter::finish() {
    int ok = close();
    if (tempfd_ < 0)
        return ok && !copyfailed_;
    if (ok) {
        // What the tool printed on standard output so far comes before the file.
        fflush(stdout);
        int to = destfd_ >= 0 ? destfd_ : open(name_.c_str(), O_WRONLY);
        if (to < 0 || lseek(tempfd_, 0, SEEK_SET) != 0 || !copyfd(tempfd_, to)) {
            showsystemerror(name_.c_str(), errno);
            copyfailed_ = 1;
        }
        if (destfd_ < 0 && to >= 0)
            ::close(to);
    }
    ::close(tempfd_);
    tempfd_ = -1;
    if (ownsdest_)
        ::close(destfd_);
    destfd_ = -1;
    return ok && !copyfailed_;
}

}  // namespace

FILE* openstdin() {
    struct stat st;
    if (fstat(0, &st) == 0 && S_ISREG(st.st_mode))
        return stdin;
    char path[4096];
    int fd = maketemp(path, sizeof path);
    if (fd < 0)
        return nullptr;
    unlink(path);
    FILE* f = nullptr;
    if (!copyfd(0, fd) || lseek(fd, 0, SEEK_SET) != 0 || (f = fdopen(fd, "rb")) == nullptr) {
        showsystemerror("-", errno);
        close(fd);
    }
    return f;
}

namespace {

// One input's run: standard input or the FIFO check, then run, whose stop from inside the
// reader ends here.
int runinput(const char* name, const char* output, ToolRun run) {
    inputname = name;
    FILE* in = nullptr;
    if (strcmp(name, "-") == 0) {
        in = openstdin();
        if (in == nullptr)
            return 1;
    } else if (!checkinputname(name)) {
        return 1;
    }
    int status;
    try {
        status = run(in, output);
    } catch (const RunStop& stop) {
        status = stop.status;
    }
    if (in != nullptr && in != stdin)
        fclose(in);
    return status;
}

struct FileId {
    dev_t dev;
    ino_t ino;
};

int samefile(const std::vector<FileId>& files, const struct stat& st) {
    for (const FileId& f : files) {
        if (f.dev == st.st_dev && f.ino == st.st_ino)
            return 1;
    }
    return 0;
}

// dir, a slash unless dir ends with one, and the last part of name.
std::string outputpath(const char* dir, const char* name) {
    std::string base(name);
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    size_t slash = base.rfind('/');
    if (slash != std::string::npos && base.size() > 1)
        base.erase(0, slash + 1);
    std::string path(dir);
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + base;
}

// Each of the count inputs in names into dir under its base name. The outputs are compared
// by device and inode, so that another name of the same file (a link, a different case
// where the system ignores it) is caught too.
int runfolder(const char* dir, char** names, int count, ToolRun run) {
    struct stat st;
    if (stat(dir, &st) != 0) {
        showsystemerror(dir, errno);
        return 1;
    }
    if (!S_ISDIR(st.st_mode)) {
        showsystemerror(dir, ENOTDIR);
        return 1;
    }
    std::vector<FileId> inputs, outputs;
    for (int i = 0; i < count; i++) {
        if (stat(names[i], &st) == 0)
            inputs.push_back({st.st_dev, st.st_ino});
    }
    int failed = 0;
    for (int i = 0; i < count; i++) {
        std::string out = outputpath(dir, names[i]);
        label = names[i];
        if (stat(out.c_str(), &st) == 0 && samefile(inputs, st)) {
            showlabel(stderr);
            fprintf(stderr, "%s is one of the inputs; not overwritten\n", out.c_str());
            failed = 1;
            continue;
        }
        if (stat(out.c_str(), &st) == 0 && samefile(outputs, st)) {
            showlabel(stderr);
            fprintf(stderr, "%s is the output of an earlier input; not overwritten\n", out.c_str());
            failed = 1;
            continue;
        }
        int made = outputsmade;
        if (runinput(names[i], out.c_str(), run) != 0)
            failed = 1;
        if (outputsmade != made && stat(out.c_str(), &st) == 0)
            outputs.push_back({st.st_dev, st.st_ino});
    }
    label = nullptr;
    return failed;
}

}  // namespace

void showlabel(FILE* stream) {
    if (label != nullptr)
        fprintf(stream, "%s: ", label);
}

void stoprun(int status) {
    if (running)
        throw RunStop{status};
    fflush(stdout);
    exit(status);
}

int maketemp(char* path, size_t size) {
    const char* dir = getenv("TMPDIR");
    if (dir == nullptr || dir[0] == 0)
        dir = "/tmp";
    int len = snprintf(path, size, "%s/seqfile-XXXXXX", dir);
    int fd = -1;
    if (len < 0 || (size_t)len >= size)
        errno = ENAMETOOLONG;
    else
        fd = mkstemp(path);
    if (fd < 0) {
        int error = errno;
        showlabel(stderr);
        fprintf(stderr, "temporary file in %s: %s\n", dir, strerror(error));
    }
    return fd;
}

SmfWriter* openoutput(const char* name) {
    // Only the tools that run through runtool() write through a temporary file; for the
    // others an output is the file of that name, as it always was.
    int tempfd = -1, destfd = -1, ownsdest = 0, through = 0;
    struct stat st;
    if (running && strcmp(name, "-") == 0) {
        destfd = 1;
        through = 1;
    } else if (running && stat(name, &st) == 0 && S_ISFIFO(st.st_mode)) {
        through = 1;
    } else if (running && stat(name, &st) == 0 && S_ISCHR(st.st_mode)) {
        // A terminal cannot seek; /dev/null and /dev/full can and are written directly.
        int fd = open(name, O_WRONLY | O_NOCTTY);
        if (fd >= 0 && lseek(fd, 0, SEEK_CUR) < 0) {
            destfd = fd;
            ownsdest = 1;
            through = 1;
        } else if (fd >= 0) {
            close(fd);
        }
    }
    char path[4096];
    if (through) {
        tempfd = maketemp(path, sizeof path);
        if (tempfd < 0) {
            if (ownsdest)
                close(destfd);
            return nullptr;
        }
    }
    ToolWriter* writer =
        new (std::nothrow) ToolWriter(through ? path : name, name, tempfd, destfd, ownsdest);
    int openerror = errno;
    if (through)
        unlink(path);
    if (writer == nullptr) {
        showlabel(stderr);
        fputs("out of memory\n", stderr);
        if (tempfd >= 0)
            close(tempfd);
        if (ownsdest)
            close(destfd);
        return nullptr;
    }
    if (writer->getf() == nullptr) {
        showsystemerror(through ? path : name, openerror);
        delete writer;
        return nullptr;
    }
    outputsmade++;
    return writer;
}

int finishoutput(SmfWriter* out) {
    ToolWriter* writer = dynamic_cast<ToolWriter*>(out);
    return writer != nullptr ? writer->finish() : out->close();
}

int runtool(int argc, char** argv, const ToolCommand& command, ToolRun run) {
    SEQFILE_REQUIRE(command.outdir != nullptr);
    int first = parseargs(argc, argv, command);
    running = 1;
    if (*command.outdir == nullptr)
        return runinput(argv[first], *command.param, run);
    return runfolder(*command.outdir, argv + first, argc - first, run);
}
