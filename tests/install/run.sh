#!/usr/bin/env bash
# Installs the built project into a scratch prefix, then builds a small program against the
# installed library twice, found once with find_package(seqfile) and once with pkg-config,
# and a plugin, a shared object holding the library, and runs them. Past the install step
# nothing of the source or build tree is used.
#   run.sh BUILDDIR SOURCEDIR CXX [CONFIG]
set -euo pipefail
build=$1 source=$2 cxx=$3 config=${4:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/seqfile-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
consumer=$source/tests/install/consumer

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Quiet unless it fails; then its output explains why.
quietly() {
    "$@" >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "$*"; }
}

# The README's example is this program: they must not drift apart.
awk '/^## Using the library/ { inside = 1 }
     inside && /^```cpp$/ { code = 1; next }
     code && /^```$/ { exit }
     code' "$source/README.md" >"$scratch/readme.cpp"
diff -u "$consumer/countnotes.cpp" "$scratch/readme.cpp" ||
    fail "README.md's example under \"Using the library\" differs from $consumer/countnotes.cpp"

quietly cmake --install "$build" --prefix "$prefix" ${config:+--config "$config"}

[ -f "$prefix/include/seqfile/seqfile" ] || fail "the public header is not installed"
[ ! -e "$prefix/include/seqfile/internal.h" ] || fail "the internal header is installed"
pc=$(find "$prefix" -name seqfile.pc)
[ -n "$pc" ] || fail "seqfile.pc is not installed"
libdir=$(dirname "$(dirname "$pc")")
# A shared build is found through its install directory, as a user's system would.
export LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

# Format 2, no tracks, 96 ticks per quarter note.
printf 'MThd\0\0\0\6\0\2\0\0\0\140' >"$scratch/empty.mid"

expect() {  # expect WHAT STATUS OUTPUT COMMAND...
    local what=$1 status=$2 want=$3 got rc=0
    shift 3
    got=$("$@" 2>"$scratch/err") || rc=$?
    [ "$rc" = "$status" ] || { cat "$scratch/err" >&2; fail "$what: status $rc, not $status"; }
    [ "$got" = "$want" ] || fail "$what: printed \"$got\", not \"$want\""
}

expect "installed splitseq" 0 "" "$prefix/bin/splitseq" -q -prefix "$scratch/out" "$scratch/empty.mid"
# Every tool, one per man page in the source: its page and its program are installed, and
# its version line names the same library as splitseq's.
library=$("$prefix/bin/splitseq" --version | sed 's/^splitseq //')
for page in "$source"/man/*.1; do
    tool=$(basename "$page" .1)
    [ -f "$prefix/share/man/man1/$tool.1" ] || fail "the man page $tool.1 is not installed"
    expect "installed $tool" 0 "$tool $library" "$prefix/bin/$tool" --version
done

quietly cmake -S "$consumer" -B "$scratch/bycmake" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
quietly cmake --build "$scratch/bycmake"
expect "find_package build" 0 "0 notes" "$scratch/bycmake/countnotes" "$scratch/empty.mid"
expect "find_package build, missing file" 1 "" "$scratch/bycmake/countnotes" "$scratch/none.mid"
expect "plugin loaded at run time" 0 "0 notes" "$scratch/bycmake/loadplugin" "$scratch/empty.mid"

flags=$(PKG_CONFIG_LIBDIR="$libdir/pkgconfig" PKG_CONFIG_PATH="" pkg-config --cflags --libs seqfile) ||
    fail "pkg-config does not know seqfile"
# shellcheck disable=SC2086 # the flags are words
quietly "$cxx" -std=c++17 -o "$scratch/bypkgconfig" "$consumer/countnotes.cpp" $flags
expect "pkg-config build" 0 "0 notes" "$scratch/bypkgconfig" "$scratch/empty.mid"

echo "installed into a scratch prefix; consumers built with find_package and pkg-config and a plugin run"
