/*
 * Passes each libFuzzer input to fuzzeditseq(), which also derives options from it.
 */
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzeditseq(data, size);
    return 0;
}
