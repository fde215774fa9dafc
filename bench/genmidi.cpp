// genmidi: writes a generated format-2 input for the benchmarks and prints its event count;
// with -tempi, a format-1 input of a long tempo map instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/generate.h"

// Does not return, and main() relies on that: the checks that call it have no return of their own.
static void usage() {
    fputs(
        "usage: genmidi [-seed n] [-tracks n] [-large] [-conductor] megabytes out.mid\n"
        "       genmidi -tempi n [-tracks n] out.mid\n",
        stderr);
    exit(1);
}

int main(int argc, char** argv) {
    GenOptions options;
    // A negative value means that no tempo map was asked for, so -tempi 0 still selects that mode
    // and writes tracks without tempi.
    long long tempi = -1;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; arg++) {
        // An option that lacks its value fails this test and the ones after it, and so ends in
        // usage().
        if (strcmp(argv[arg], "-tempi") == 0 && arg + 1 < argc)
            tempi = atoll(argv[++arg]);
        else if (strcmp(argv[arg], "-seed") == 0 && arg + 1 < argc)
            options.seed = (uint32_t)strtoul(argv[++arg], nullptr, 10);
        else if (strcmp(argv[arg], "-tracks") == 0 && arg + 1 < argc)
            options.tracks = atoi(argv[++arg]);
        else if (strcmp(argv[arg], "-large") == 0)
            options.largedeltas = true;
        else if (strcmp(argv[arg], "-conductor") == 0)
            options.conductor = true;
        else
            usage();
    }
    if (tempi >= 0) {
        // The seed, -large and -conductor are accepted in this mode but have no effect.
        if (argc - arg != 1 || options.tracks < 1 || options.tracks > 32767)
            usage();
        FILE* out = fopen(argv[arg], "wb");
        if (out == nullptr) {
            perror(argv[arg]);
            return 1;
        }
        int64_t events = generatetempi(tempi, options.tracks, options.division, out);
        // Buffered data may reach the disk only here, so a full disk can show up as late as this.
        // The count is printed only after a successful close.
        if (fclose(out) != 0) {
            perror(argv[arg]);
            return 1;
        }
        printf("%lld\n", (long long)events);
        return 0;
    }
    if (argc - arg != 2)
        usage();
    double megabytes = atof(argv[arg]);
    options.size = (int64_t)(megabytes * (1 << 20));
    // Asks for at least 256 bytes per track, so 4096 tracks need 1 megabyte. Fractions such as 0.5
    // are accepted.
    if (options.tracks < 1 || options.tracks > 32767 || options.size < options.tracks * 256)
        usage();
    FILE* out = fopen(argv[arg + 1], "wb");
    if (out == nullptr) {
        perror(argv[arg + 1]);
        return 1;
    }
    // With no stream the events are counted but not kept, so memory holds little more than one
    // track at a time.
    int64_t events = generatemidi(options, out, nullptr);
    if (fclose(out) != 0) {
        perror(argv[arg + 1]);
        return 1;
    }
    printf("%lld\n", (long long)events);
    return 0;
}
