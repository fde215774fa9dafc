#include "tool/common/cli.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

const char* inputname = nullptr;
int quiet = 0;

// The usage text on stream, then the program ends with status.
[[noreturn]] static void usage(const ToolCommand& command, FILE* stream, int status) {
    fputs(command.usage, stream);
    exit(status);
}

// The argument after option goes to *param; without one the message is shown and the
// caller's loop ends, as no argument is left.
static void takeparam(int argc, char** argv, int& arg, const char* option, const char** param) {
    arg++;
    if (arg < argc)
        *param = argv[arg++];
    else
        fprintf(stderr, "option %s needs a parameter\n", option);
}

// format with arg on standard error, then the program ends with status 1: a command line
// that names its files wrongly, which the line itself explains.
[[noreturn]] static void refuse(const char* format, const char* arg) {
    fprintf(stderr, format, arg);
    exit(1);
}

int parseargs(int argc, char** argv, const ToolCommand& command) {
    // A tool with -d, or one that reads every file named, reads a lone "-" as standard
    // input, a file name; for the others it is an option that they do not know.
    int withdir = command.outdir != nullptr;
    int manynames = withdir || command.filelist;
    int named = 0, indir = 0;
    int arg = 1;
    // Options count only before the file name; for a tool with one file name whatever
    // follows it is ignored.
    while (arg < argc && argv[arg][0] == '-' && !(manynames && argv[arg][1] == 0)) {
        if (strcmp(argv[arg], "-q") == 0) {
            quiet = 1;
            arg++;
        } else if (strcmp(argv[arg], command.option) == 0) {
            takeparam(argc, argv, arg, command.option, command.param);
            named = 1;
        } else if (withdir && strcmp(argv[arg], "-d") == 0) {
            takeparam(argc, argv, arg, "-d", command.outdir);
            indir = 1;
        } else if (command.flag != nullptr && strcmp(argv[arg], command.flag) == 0) {
            *command.flagon = 1;
            arg++;
        } else if (strcmp(argv[arg], "--help") == 0 ||
                   (command.filelist && strcmp(argv[arg], "-h") == 0)) {
            // The two long options are extras that the usage text does not list. Their
            // text was asked for, so it goes to standard output with status 0; nothing
            // after them is looked at.
            usage(command, stdout, 0);
        } else if (strcmp(argv[arg], "--version") == 0) {
            printf("%s %s\n", command.name, getversion());
            exit(0);
        } else {
            fprintf(stderr, "invalid option %s\n", argv[arg]);
            usage(command, stderr, 1);
        }
    }
    if (arg >= argc)
        usage(command, stderr, 1);
    inputname = argv[arg];
    if (!manynames)
        return arg;
    // An option among the file names would otherwise be read as a file, or silently count
    // for none of them.
    for (int i = arg; i < argc; i++) {
        if (argv[i][0] == '-' && argv[i][1] != 0)
            refuse("option %s after the file name: options come first\n", argv[i]);
    }
    if (!withdir)
        return arg;
    if (indir && named)
        refuse("option -d with %s: one names the output, the other a folder for each input\n",
               command.option);
    if (!indir && argc - arg > 1) {
        fputs("more than one file name: -d DIR writes each into the folder DIR\n", stderr);
        exit(1);
    }
    for (int i = arg; indir && i < argc; i++) {
        if (strcmp(argv[i], "-") == 0)
            refuse("option -d with %s: standard input has no name to write it under\n", argv[i]);
    }
    return arg;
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

int checkinput(const ByteSource& source, const char* name) {
    const char* fault = inputfault(source);
    if (fault != nullptr)
        fprintf(stderr, "%s: %s\n", name, fault);
    return fault == nullptr;
}

// A name that cannot be looked at is left to the open, which reports why.
const char* inputnamefault(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 && S_ISFIFO(st.st_mode) ? NOTSEEKABLE : nullptr;
}

int checkinputname(const char* name) {
    const char* fault = inputnamefault(name);
    if (fault != nullptr)
        fprintf(stderr, "%s: %s\n", name, fault);
    return fault == nullptr;
}

void showprogress(int percent) {
    if (!quiet)
        fprintf(stderr, "%-3d%%\r", percent);
}

void showreaderror(const char* message) {
    printf("// error: ");
    showlabel(stdout);
    printf("%s\n", message);
}

void showreadstopped(const SmfReader& reader) {
    fprintf(stderr, "%s: midi read error at %04lX\n", inputname,
            (unsigned long)reader.geteventpos());
}

int refusemerged(int format, int ntracks, const char* takes) {
    if (format == 2) {
        showlabel(stderr);
        fputs(
            "This file is midi format 2: its tracks are separate sequences; splitseq "
            "splits them.\n",
            stderr);
        return 1;
    }
    if (ntracks == 0) {
        showlabel(stderr);
        fputs("This file has no tracks.\n", stderr);
        return 1;
    }
    if (ntracks > TrackMerger::MAXTRACKS) {
        showlabel(stderr);
        fprintf(stderr, "This file has %d tracks; %s at most %d.\n", ntracks, takes,
                TrackMerger::MAXTRACKS);
        return 1;
    }
    return 0;
}

void LeftOutEvents::channelprefix(SmfReader& reader) {
    if (!prefixwarned_) {
        prefixwarned_ = 1;
        reader.warning(
            "channel prefix left out: the merged track cannot keep the channels it names");
    }
}

void LeftOutEvents::port(SmfReader& reader, int port) {
    if (firstport_ < 0) {
        firstport_ = (int16_t)port;
    } else if (port != firstport_ && !portwarned_) {
        portwarned_ = 1;
        reader.warning("tracks on more than one port: port events left out, all play on one port");
    }
}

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
