#!/bin/sh
# splitseq -tempomap against the plain split, both as whole processes: the time of the split of
# a 16 MB format-1 input with 255 tracks with -tempomap against the plain split of its format-2
# twin, and the peak resident memory of the -tempomap split for a 1 MB and a 128 MB input,
# which must be the same.
#
#   bench/tempomap.sh [build folder] [runs]
#
# The build folder (default build) must have been configured with -DSEQFILE_BENCH=ON and
# built. The inputs are made as bench/merge.sh makes them, so the conductor is a track of
# notes as long as any other: the case where reading it again for every track costs most.
# Each figure is the median of the runs (default 7), the two kinds of split interleaved.
set -eu

build=${1:-build}
runs=${2:-7}
splitseq=$build/splitseq
genmidi=$build/bench/genmidi
. "$(dirname "$0")/lib.sh"
needprograms "$splitseq" "$genmidi"

findgnutime

scratch=$(mktemp -d "${TMPDIR:-/tmp}/seqfile-tempomap-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# run label args...: appends "secs rss" of one run of splitseq -q to $scratch/label.
run() {
    label=$1
    shift
    rm -rf "$scratch/out" && mkdir "$scratch/out"
    "$gnutime" -o "$scratch/time" -f '%e %M' "$splitseq" -q -prefix "$scratch/out/track" "$@" \
        2>"$scratch/log" || {
        echo "$label failed:" >&2
        cat "$scratch/log" >&2
        exit 1
    }
    if grep -v '^writing ' "$scratch/log" >&2; then
        echo "unexpected messages from $label" >&2
        exit 1
    fi
    tail -n 1 "$scratch/time" >>"$scratch/$label"
}

echo "generating inputs in $scratch"
generatetwins 16 mid
generatetwins 1 small
generatetwins 128 large

i=0
while [ $i -lt "$runs" ]; do
    run map -tempomap "$scratch/mid1.mid"
    run plain "$scratch/mid2.mid"
    run small -tempomap "$scratch/small1.mid"
    run large -tempomap "$scratch/large1.mid"
    i=$((i + 1))
done

map=$(awk '{ print $1 }' "$scratch/map" | median)
plain=$(awk '{ print $1 }' "$scratch/plain" | median)
small=$(awk '{ print $2 }' "$scratch/small" | median)
large=$(awk '{ print $2 }' "$scratch/large" | median)
awk -v m="$map" -v p="$plain" -v a="$small" -v b="$large" -v runs="$runs" 'BEGIN {
    printf "16 MB, 255 tracks, median of %d runs:\n", runs
    printf "  splitseq -q -tempomap, format 1:  %6.2f s\n", m
    printf "  splitseq -q, format 2:            %6.2f s  (tempomap/plain %.2f)\n", p, (p > 0 ? m / p : 0)
    printf "peak resident memory of splitseq -q -tempomap, median of %d runs:\n", runs
    printf "  1 MB input:    %6d KiB\n", a
    printf "  128 MB input:  %6d KiB  (%+.1f%% against 1 MB)\n", b, (b - a) * 100 / a
}'
