// Shared by the library's own sources; not installed.
#ifndef SEQFILE_INTERNAL_H
#define SEQFILE_INTERNAL_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "seqfile/seqfile"

namespace seqfile {

// SEQFILE_REQUIRE, a caller's precondition, stands in the public header. A value read from
// a file never reaches one: the reader clamps, warns or delivers it instead.
// The same in a helper that checks on behalf of the public operation op, so that the
// report names the operation the caller called.
#define SEQFILE_REQUIREIN(op, cond) ((cond) ? (void)0 : ::seqfile::requirefailed(op, #cond))

// The helpers of the inline paths, which the public header keeps in seqfile::detail, are
// the sources' own names as well.
using namespace detail;

// The count of a sysex or an escape at the read position, inside the left bytes of its
// track: its length in bytes (1 to VARLENSIZE) with the value in count; 0 when the track
// ends before it is complete or its VARLENSIZE bytes do not complete it; -1 when the input
// ends inside it. Consumes nothing.
int16_t peekcount(SmfReader& r, int64_t left, uint32_t& count);

// The bytes of a sysex or an escape after its status, as its count of k bytes declares
// them: the count and what it counts, formed wide so that no count wraps it.
inline int64_t countextent(int16_t k, uint32_t count) { return (int64_t)k + (int64_t)count; }

// The writer's pending delta outside a track: more than four bytes of delta can say, so the
// one-step store of a channel message, which takes only a delta it can write, leaves such a
// call to putdelta(), which checks for the track. One high bit, which deltatime() leaves
// standing: clearing it would take 2^31 deltas of the largest size.
constexpr uint64_t NOTRACK = (uint64_t)1 << 63;

// A buffer of STREAMBUFFER bytes for f, a stream opened here, or null when f is null or
// there is no memory for it: only a buffer the caller supplies enlarges the stream's, and
// without one the stream keeps its own. The caller frees it after closing f.
inline char* enlargebuffer(FILE* f) {
    char* buf = f != nullptr ? (char*)malloc((size_t)STREAMBUFFER) : nullptr;
    if (buf != nullptr)
        setvbuf(f, buf, _IOFBF, (size_t)STREAMBUFFER);
    return buf;
}

// The header chunk: "MThd", its length and its six bytes. A file that holds fewer has no
// header() written yet.
constexpr int32_t HEADERSIZE = 14;

}  // namespace seqfile

#endif
