/*
 * Reports a failed requirement's operation and condition on stderr, then aborts without returning.
 */
#include <cstdio>
#include <cstdlib>

#include "seqfile/internal.h"

namespace seqfile {

void requirefailed(const char* op, const char* cond) {
    fprintf(stderr, "seqfile: %s: requirement failed: %s\n", op, cond);
    abort();
}

}  // namespace seqfile
