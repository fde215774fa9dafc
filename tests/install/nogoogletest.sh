#!/usr/bin/env bash
# Configures the project as on a machine without GoogleTest (hidden from find_package):
# configure says once that the tests are off and which package turns them on, the library,
# the tool and the test code that needs no GoogleTest build, the install works, and neither
# the test runner nor make test passes on that folder.
#   nogoogletest.sh SOURCEDIR CXX
set -euo pipefail
source=$1 cxx=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/seqfile-nogtest.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build prefix=$scratch/prefix

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Quiet unless it fails; then its output explains why.
quietly() {
    "$@" >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "$*"; }
}

off="Tests are off: they need GoogleTest (Debian: libgtest-dev)"
# Unoptimised, so that the build takes seconds.
quietly cmake -S "$source" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
[ "$(grep -c -x -F "$off" "$scratch/log")" = 1 ] || {
    cat "$scratch/log" >&2
    fail "configure does not say once: $off"
}
quietly cmake --build "$build" -j 2
[ -n "$(find "$build" -type f -name fuzz_replay)" ] || fail "the fuzz replay runner is not built"
quietly cmake --install "$build" --prefix "$prefix"
[ -f "$prefix/include/seqfile/seqfile" ] || fail "the public header is not installed"
[ -n "$(find "$prefix" -name 'libseqfile.*')" ] || fail "the library is not installed"

# Format 2, no tracks, 96 ticks per quarter note.
printf 'MThd\0\0\0\6\0\2\0\0\0\140' >"$scratch/empty.mid"
quietly "$prefix/bin/splitseq" -q -prefix "$scratch/out" "$scratch/empty.mid"

# No test is registered, and finding none is a failure.
if ctest --test-dir "$build" --no-tests=error >"$scratch/log" 2>&1; then
    cat "$scratch/log" >&2
    fail "ctest --no-tests=error passes without tests"
fi
# make test configures the folder again, still without GoogleTest, and stops before building
# anything with the one line. Nothing of the outer make (job server, variables) reaches it.
rc=0
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u CMAKEFLAGS -u JOBS make -s -C "$source" test BUILD="$build" \
    >"$scratch/log" 2>&1 || rc=$?
[ "$rc" != 0 ] || { cat "$scratch/log" >&2; fail "make test passes without GoogleTest"; }
grep -q -x -F "make test needs GoogleTest (Debian: libgtest-dev)" "$scratch/log" || {
    cat "$scratch/log" >&2
    fail "make test does not name the package"
}
[ -z "$(find "$build" -type f -name '*_tests')" ] || fail "make test built tests without GoogleTest"

echo "without GoogleTest: tests off, library and tool built and installed, make test stops"
