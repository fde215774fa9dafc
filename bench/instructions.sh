#!/bin/sh
# Instructions per event in user space for the whole split of a generated input, counted by
# callgrind, which counts instructions and so gives the same figure on a busy machine.
#
#   bench/instructions.sh [build folder] [megabytes] [tracks] [-large]
#
# Defaults: build, 16, 256. The callgrind output is kept as callgrind.out in the scratch
# folder only when KEEP is set (then read it with callgrind_annotate).
set -eu

build=${1:-build}
megabytes=${2:-16}
tracks=${3:-256}
large=${4:-}
splitseq=$build/splitseq
genmidi=$build/bench/genmidi
for program in "$splitseq" "$genmidi"; do
    if [ ! -x "$program" ]; then
        echo "$program not found: configure with -DSEQFILE_BENCH=ON and build first" >&2
        exit 1
    fi
done
if ! command -v valgrind >/dev/null; then
    echo "installing valgrind" >&2
    apt-get install -y valgrind >/dev/null || { apt-get update >/dev/null && apt-get install -y valgrind >/dev/null; }
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/seqfile-instructions-XXXXXX")
if [ -z "${KEEP:-}" ]; then
    trap 'rm -rf "$scratch"' EXIT
fi

events=$("$genmidi" -tracks "$tracks" $large "$megabytes" "$scratch/in.mid")
mkdir "$scratch/out"
valgrind --tool=callgrind --callgrind-out-file="$scratch/callgrind.out" \
    "$splitseq" -q -prefix "$scratch/out/track" "$scratch/in.mid" 2>"$scratch/log" || {
    cat "$scratch/log" >&2
    exit 1
}
instructions=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$scratch/callgrind.out")
awk -v i="$instructions" -v e="$events" -v mb="$megabytes" -v t="$tracks" 'BEGIN {
    printf "%s MB, %d tracks: %.0f instructions for %d events, %.1f per event\n", mb, t, i, e, i / e
}'
if [ -n "${KEEP:-}" ]; then
    echo "callgrind output: $scratch/callgrind.out"
fi
