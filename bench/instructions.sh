#!/bin/sh
# Instructions per event in user space for the whole split of a generated input, counted by
# callgrind, which counts instructions and so gives the same figure on a busy machine.
#
#   bench/instructions.sh [build folder] [megabytes] [tracks] [-large]
#
# Defaults: build, 16, 256. The callgrind output is kept as callgrind.out in the scratch
# folder only when KEEP is set (then read it with callgrind_annotate). With FORM=direct or
# FORM=routed the program counted is bench/forward instead, which copies every track into
# one file through that form of SmfForwarder: the two figures show what the routed form
# costs per event over the direct one; FORM=read and FORM=plainread count the reading
# alone, bound and unbound, with the reader's empty callbacks, and FORM=mergeread the
# merged reading of every track, bound, with the merger's. With TOOL=mergeseq or
# TOOL=chanseq that tool is counted instead, on the same input with its format word set to 1.
set -eu

build=${1:-build}
megabytes=${2:-16}
tracks=${3:-256}
large=${4:-}
splitseq=$build/splitseq
genmidi=$build/bench/genmidi
form=${FORM:-}
tool=${TOOL:-}
case $form in
'') program=$splitseq ;;
direct | routed | read | plainread | mergeread) program=$build/bench/forward ;;
*)
    echo "FORM is direct, routed, read, plainread or mergeread, not $form" >&2
    exit 1
    ;;
esac
case $tool in
'') ;;
mergeseq | chanseq) program=$build/$tool ;;
*)
    echo "TOOL is mergeseq or chanseq, not $tool" >&2
    exit 1
    ;;
esac
. "$(dirname "$0")/lib.sh"
needprograms "$program" "$genmidi"
needvalgrind

scratch=$(mktemp -d "${TMPDIR:-/tmp}/seqfile-instructions-XXXXXX")
if [ -z "${KEEP:-}" ]; then
    trap 'rm -rf "$scratch"' EXIT
fi

events=$("$genmidi" -tracks "$tracks" $large "$megabytes" "$scratch/in.mid")
mkdir "$scratch/out"
case $form in
'') run="$splitseq -q -prefix $scratch/out/track $scratch/in.mid" ;;
direct) run="$build/bench/forward $scratch/in.mid $scratch/out/all.mid" ;;
routed) run="$build/bench/forward -routed $scratch/in.mid $scratch/out/all.mid" ;;
read | plainread | mergeread) run="$build/bench/forward -$form $scratch/in.mid" ;;
esac
if [ -n "$tool" ]; then
    printf '\001' | dd of="$scratch/in.mid" bs=1 seek=9 conv=notrunc 2>/dev/null
    run="$program -q -o $scratch/out/all.mid $scratch/in.mid"
fi
# shellcheck disable=SC2086 # the words of the command line
valgrind --tool=callgrind --callgrind-out-file="$scratch/callgrind.out" $run 2>"$scratch/log" || {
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
