#include "tool/common/command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* inputname = nullptr;
int quiet = 0;

static const char* label = nullptr;  // the input's name in a run of several inputs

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

// The tool's own option of that name, or null.
static const ToolOption* findoption(const ToolCommand& command, const char* name) {
    for (const ToolOption* o = command.options; o != nullptr && o->name != nullptr; o++) {
        if (strcmp(o->name, name) == 0)
            return o;
    }
    return nullptr;
}

// parseargs() without the check of the option values.
static int readargs(int argc, char** argv, const ToolCommand& command) {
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
        } else if (const ToolOption* own = findoption(command, argv[arg])) {
            if (own->param != nullptr) {
                takeparam(argc, argv, arg, own->name, own->param);
            } else {
                *own->flagon = 1;
                arg++;
            }
        } else if (strcmp(argv[arg], "--help") == 0 ||
                   ((command.filelist || command.shorthelp) && strcmp(argv[arg], "-h") == 0)) {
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

int parseargs(int argc, char** argv, const ToolCommand& command) {
    int first = readargs(argc, argv, command);
    // The values of the tool's options are checked once the command line is known good.
    if (command.checkoptions != nullptr)
        command.checkoptions();
    return first;
}

void setlabel(const char* name) { label = name; }

void showlabel(FILE* stream) {
    if (label != nullptr)
        fprintf(stream, "%s: ", label);
}

void showprogress(int percent) {
    if (!quiet)
        fprintf(stderr, "%-3d%%\r", percent);
}

void showsystemerror(const char* name, int error) {
    showlabel(stderr);
    if (name[0] != 0)
        fprintf(stderr, "%s: ", name);
    fprintf(stderr, "%s\n", strerror(error));
}
