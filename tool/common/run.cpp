#include "tool/common/run.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tool/common/output.h"

namespace {

// The stop of one input's run inside runtool(), thrown by stoprun() from a callback and
// caught where that run began: the reader and its writer are destroyed on the way, as on a
// return, and the next input follows.
struct RunStop {
    int status;
};

int running = 0;  // inside runtool(): a stop ends the input's run, not the program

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

// The files of a run over a folder, compared by device and inode, so that another name of
// the same file (a link, a different case where the system ignores it) is caught too.
int infolder = 0;
std::vector<FileId> folderinputs;   // every input named that exists
std::vector<FileId> folderoutputs;  // what earlier inputs of the run made

// The extensions of a MIDI file, which a stem leaves out whatever their case.
const char* const MIDIEXTENSIONS[] = {".mid", ".midi", ".kar", ".rmi"};

// dir, a slash unless dir ends with one, and the last part of name, whose extension ext
// replaces unless ext is null; with stem, without a MIDI extension instead. A name that is
// only an extension (".mid") keeps it and gets ext after it.
std::string outputpath(const char* dir, const char* name, const char* ext, bool stem) {
    std::string base(name);
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    size_t slash = base.rfind('/');
    if (slash != std::string::npos && base.size() > 1)
        base.erase(0, slash + 1);
    size_t dot = base.rfind('.');
    bool hasext = dot != std::string::npos && dot > 0;
    if (stem) {
        for (const char* known : MIDIEXTENSIONS) {
            if (hasext && strcasecmp(base.c_str() + dot, known) == 0) {
                base.erase(dot);
                break;
            }
        }
    } else if (ext != nullptr) {
        if (hasext)
            base.erase(dot);
        base += ext;
    }
    std::string path(dir);
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + base;
}

// Each of the count inputs in names into dir under its base name: with ext for its
// extension unless ext is null, or with stem the input's name without a MIDI extension, for
// the tool to name its outputs from and claim each (claimoutput()).
int runfolder(const char* dir, const char* ext, bool stem, char** names, int count, ToolRun run) {
    struct stat st;
    if (stat(dir, &st) != 0) {
        showsystemerror(dir, errno);
        return 1;
    }
    if (!S_ISDIR(st.st_mode)) {
        showsystemerror(dir, ENOTDIR);
        return 1;
    }
    for (int i = 0; i < count; i++) {
        if (stat(names[i], &st) == 0)
            folderinputs.push_back({st.st_dev, st.st_ino});
    }
    infolder = 1;
    int failed = 0;
    for (int i = 0; i < count; i++) {
        std::string out = outputpath(dir, names[i], ext, stem);
        setlabel(names[i]);
        if (!stem && !claimoutput(out.c_str())) {
            failed = 1;
            continue;
        }
        int made = getoutputsmade();
        if (runinput(names[i], out.c_str(), run) != 0)
            failed = 1;
        if (!stem && getoutputsmade() != made)
            madeoutput(out.c_str());
    }
    setlabel(nullptr);
    infolder = 0;
    folderinputs.clear();
    folderoutputs.clear();
    return failed;
}

}  // namespace

int claimoutput(const char* name) {
    struct stat st;
    if (!infolder || stat(name, &st) != 0)
        return 1;
    const char* what = nullptr;
    if (samefile(folderinputs, st))
        what = "one of the inputs";
    else if (samefile(folderoutputs, st))
        what = "the output of an earlier input";
    if (what == nullptr)
        return 1;
    showlabel(stderr);
    fprintf(stderr, "%s is %s; not overwritten\n", name, what);
    return 0;
}

void madeoutput(const char* name) {
    struct stat st;
    if (infolder && stat(name, &st) == 0)
        folderoutputs.push_back({st.st_dev, st.st_ino});
}

void stoprun(int status) {
    if (running)
        throw RunStop{status};
    fflush(stdout);
    exit(status);
}

static const char* const NOTSEEKABLE = "input is not a seekable file";

// A directory can open for reading and then reads as nothing, and the reader must seek in
// its input; either would otherwise be reported as a file without a MIDI header.
const char* inputfault(const ByteSource& source) {
    struct stat st;
    if (source.getfile() != nullptr && fstat(fileno(source.getfile()), &st) == 0 &&
        S_ISDIR(st.st_mode))
        return strerror(EISDIR);
    if (source.getsize() < 0)
        return NOTSEEKABLE;
    return nullptr;
}

// "NAME: FAULT" on standard error and 0 for a fault, else 1.
static int passes(const char* name, const char* fault) {
    if (fault != nullptr)
        fprintf(stderr, "%s: %s\n", name, fault);
    return fault == nullptr;
}

int checkinput(const ByteSource& source, const char* name) {
    return passes(name, inputfault(source));
}

// A name that cannot be looked at is left to the open, which reports why.
const char* inputnamefault(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 && S_ISFIFO(st.st_mode) ? NOTSEEKABLE : nullptr;
}

int checkinputname(const char* name) { return passes(name, inputnamefault(name)); }

int runtool(int argc, char** argv, const ToolCommand& command, ToolRun run) {
    SEQFILE_REQUIRE(command.outdir != nullptr);
    int first = parseargs(argc, argv, command);
    int batch = *command.outdir != nullptr;
    // Without -d, a tool of several outputs runs as a program of one input: a stop ends it,
    // and each output is the file of its name.
    if (batch || !command.manyoutputs) {
        running = 1;
        streamoutput = 1;
    }
    if (!batch)
        return runinput(argv[first], *command.param, run);
    return runfolder(*command.outdir, command.outext, command.manyoutputs, argv + first,
                     argc - first, run);
}
