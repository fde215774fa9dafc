/*
 * Hands each libFuzzer input to fuzzdump(), whose checks judge it.
 */
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdump(data, size);
    return 0;
}
