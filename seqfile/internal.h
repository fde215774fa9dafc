// Shared by the library's own sources; not installed.
#ifndef SEQFILE_INTERNAL_H
#define SEQFILE_INTERNAL_H

// A caller's precondition. Active in every build; a value read from a file never reaches
// one of these: the reader clamps, warns or delivers it instead.
#define SEQFILE_REQUIRE(cond) ((cond) ? (void)0 : requirefailed(#cond, __FILE__, __LINE__))

[[noreturn]] void requirefailed(const char* cond, const char* file, int line);

#endif
