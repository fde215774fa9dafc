#include "tool/common/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

int streamoutput = 0;

namespace {

int outputsmade = 0;  // outputs that openoutput() and opentextoutput() made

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

// The writer of a tool's output. Its reports follow the input's label. An output that
// cannot seek goes to a spool first, which finish() copies to the destination once it is
// complete: the writer patches lengths and counts behind what it wrote.
class ToolWriter : public LabelledWriter {
public:
    // Writes name, or spool when that is not null: its destination is then destfd, closed
    // here when ownsdest is set, or when destfd is negative name itself, opened once the
    // file is complete (a FIFO, whose open waits for a reader).
    ToolWriter(const char* name, FILE* spool, int destfd, int ownsdest)
        : LabelledWriter(name, spool),
          name_(name),
          spool_(spool),
          destfd_(destfd),
          ownsdest_((uint8_t)ownsdest),
          copyfailed_(0) {}
    ~ToolWriter() override { finish(); }

    // close(), then the copy of a complete spool; 1 when all of it succeeded. Later calls
    // return the same outcome.
    int finish();
    // Makes finish() leave nothing behind: no copy, and a file written by name removed.
    void discard() { discard_ = 1; }

private:
    std::string name_;
    FILE* spool_;
    int destfd_;
    uint8_t ownsdest_;
    uint8_t copyfailed_;
    uint8_t discard_ = 0;
};

int ToolWriter::finish() {
    int ok = close();
    // Only a regular file is the writer's own: a device such as /dev/null stays.
    struct stat st;
    if (discard_ && spool_ == nullptr && !name_.empty() && stat(name_.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
        unlink(name_.c_str());
        name_.clear();
    }
    if (spool_ == nullptr)
        return ok && !copyfailed_;
    if (ok && !discard_) {
        // What the tool printed on standard output so far comes before the file.
        fflush(stdout);
        int from = fileno(spool_);
        int to = destfd_ >= 0 ? destfd_ : open(name_.c_str(), O_WRONLY);
        if (to < 0 || lseek(from, 0, SEEK_SET) != 0 || !copyfd(from, to)) {
            showsystemerror(name_.c_str(), errno);
            copyfailed_ = 1;
        }
        if (destfd_ < 0 && to >= 0)
            ::close(to);
    }
    fclose(spool_);
    spool_ = nullptr;
    // The name is the destination's, never a file of this writer's, which a later call
    // that discards would remove.
    name_.clear();
    if (ownsdest_)
        ::close(destfd_);
    destfd_ = -1;
    return ok && !copyfailed_;
}

}  // namespace

int isinputfile(FILE* in, const char* name) {
    struct stat instat, outstat;
    // The stream being read is what must not be truncated, whatever name reached it.
    if (in != nullptr) {
        if (fstat(fileno(in), &instat) != 0)
            return 0;
    } else if (inputname == nullptr || stat(inputname, &instat) != 0) {
        return 0;
    }
    int found = strcmp(name, "-") == 0 ? fstat(1, &outstat) : stat(name, &outstat);
    return found == 0 && instat.st_dev == outstat.st_dev && instat.st_ino == outstat.st_ino;
}

SmfWriter* createoutput(FILE* in, const char* name) {
    if (isinputfile(in, name)) {
        showlabel(stderr);
        fprintf(stderr, "%s: output file is the input file\n", name);
        return nullptr;
    }
    SmfWriter* writer = openoutput(name);
    if (writer == nullptr)
        return nullptr;
    showlabel(stderr);
    fprintf(stderr, "writing %s\n", name);
    return writer;
}

FILE* openstdin() {
    struct stat st;
    if (fstat(0, &st) == 0 && S_ISREG(st.st_mode))
        return stdin;
    FILE* f = openspool();
    if (f == nullptr)
        return nullptr;
    // Nothing has gone through the stream yet, so its descriptor may be written directly.
    if (!copyfd(0, fileno(f)) || fseek(f, 0, SEEK_SET) != 0) {
        showsystemerror("-", errno);
        fclose(f);
        return nullptr;
    }
    return f;
}

void showspoolerror(int error) {
    showlabel(stderr);
    fprintf(stderr, "temporary file: %s\n", strerror(error));
}

FILE* openspool() {
    const char* dir = getenv("TMPDIR");
    if (dir == nullptr || dir[0] == 0)
        dir = "/tmp";
    char path[4096];
    int len = snprintf(path, sizeof path, "%s/seqfile-XXXXXX", dir);
    int fd = -1;
    if (len < 0 || (size_t)len >= sizeof path)
        errno = ENAMETOOLONG;
    else
        fd = mkstemp(path);
    FILE* f = nullptr;
    if (fd >= 0) {
        unlink(path);
        f = fdopen(fd, "w+b");
        if (f == nullptr) {
            int error = errno;
            close(fd);
            errno = error;
        }
    }
    if (f == nullptr) {
        int error = errno;
        showlabel(stderr);
        fprintf(stderr, "temporary file in %s: %s\n", dir, strerror(error));
    }
    return f;
}

SmfWriter* openoutput(const char* name) {
    // Without streamoutput every output is the file of that name.
    int destfd = -1, ownsdest = 0, through = 0;
    struct stat st;
    if (streamoutput && strcmp(name, "-") == 0) {
        destfd = 1;
        through = 1;
    } else if (streamoutput && stat(name, &st) == 0 && S_ISFIFO(st.st_mode)) {
        through = 1;
    } else if (streamoutput && stat(name, &st) == 0 && S_ISCHR(st.st_mode)) {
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
    FILE* spool = nullptr;
    if (through) {
        spool = openspool();
        if (spool == nullptr) {
            if (ownsdest)
                close(destfd);
            return nullptr;
        }
    }
    ToolWriter* writer = new (std::nothrow) ToolWriter(name, spool, destfd, ownsdest);
    int openerror = errno;
    if (writer == nullptr) {
        showlabel(stderr);
        fputs("out of memory\n", stderr);
        if (spool != nullptr)
            fclose(spool);
        if (ownsdest)
            close(destfd);
        return nullptr;
    }
    if (writer->getf() == nullptr) {
        showsystemerror(name, openerror);
        delete writer;
        return nullptr;
    }
    outputsmade++;
    return writer;
}

FILE* opentextoutput(const char* name) {
    FILE* f = fopen(name, "w");
    if (f != nullptr)
        outputsmade++;
    return f;
}

void discardoutput(SmfWriter* out) {
    ToolWriter* writer = dynamic_cast<ToolWriter*>(out);
    if (writer != nullptr)
        writer->discard();
    finishoutput(out);
}

int finishoutput(SmfWriter* out) {
    ToolWriter* writer = dynamic_cast<ToolWriter*>(out);
    return writer != nullptr ? writer->finish() : out->close();
}

int getoutputsmade() { return outputsmade; }
