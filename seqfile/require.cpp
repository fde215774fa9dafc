#include <cstdio>
#include <cstdlib>

#include "seqfile/internal.h"

void requirefailed(const char* cond, const char* file, int line) {
    fprintf(stderr, "seqfile: %s:%d: requirement failed: %s\n", file, line, cond);
    abort();
}
