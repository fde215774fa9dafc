#!/bin/sh
# editseq against the tools its speed is held to, as whole processes: -transpose 2 -nodrums
# against mergeseq on the same format-0 input, and -from 10s -to 20s against splitseq
# -tempomap on the same format-1 input of 255 tracks; in wall time and in instructions
# counted by callgrind (the same on a busy machine); and the peak resident memory of both
# edits at 1 MB and 128 MB, which must be the same.
#
#   bench/editseq.sh [build folder] [runs]
#
# The build folder (default build) must have been configured with -DSEQFILE_BENCH=ON and
# built. The format-0 inputs are the generator's output with -tracks 1 and its format word
# set to 0; the format-1 inputs are made as bench/merge.sh makes them. The times are taken on
# the 128 MB inputs, where a run lasts long enough for the clock's hundredths, each the median
# of the runs (default 7), the two programs of a pair interleaved; the instructions on the
# 16 MB ones.
set -eu

build=${1:-build}
runs=${2:-7}
editseq=$build/editseq
mergeseq=$build/mergeseq
splitseq=$build/splitseq
genmidi=$build/bench/genmidi
. "$(dirname "$0")/lib.sh"
needprograms "$editseq" "$mergeseq" "$splitseq" "$genmidi"

findgnutime
needvalgrind

makescratch editseq

# onetrack megabytes name: $scratch/name.mid, one track of format 0.
onetrack() {
    "$genmidi" -tracks 1 "$1" "$scratch/$2.mid" >/dev/null
    printf '\000' | dd of="$scratch/$2.mid" bs=1 seek=9 conv=notrunc 2>/dev/null
}

echo "generating inputs in $scratch"
onetrack 16 zero
onetrack 1 zerosmall
onetrack 128 zerolarge
generatetwins 16 mid
generatetwins 1 small
generatetwins 128 large

mkdir "$scratch/out"
out=$scratch/out
transpose() { timedrun "$1" "$editseq" -q -transpose 2 -nodrums -o "$out/edit.mid" "$scratch/$2.mid"; }
cut() { timedrun "$1" "$editseq" -q -from 10s -to 20s -o "$out/cut.mid" "$scratch/$2.mid"; }
i=0
while [ $i -lt "$runs" ]; do
    timedrun merge "$mergeseq" -q -o "$out/merged.mid" "$scratch/zerolarge.mid"
    transpose transposelarge zerolarge
    timedrun map "$splitseq" -q -prefix "$out/track" -tempomap "$scratch/large1.mid"
    cut cutlarge large1
    transpose transposesmall zerosmall
    cut cutsmall small1
    i=$((i + 1))
done

# instructions program args...: the instructions of one run in user space.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$scratch/callgrind.out" "$@" 2>"$scratch/log" || {
        cat "$scratch/log" >&2
        exit 1
    }
    sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$scratch/callgrind.out"
}
imerge=$(instructions "$mergeseq" -q -o "$out/merged.mid" "$scratch/zero.mid")
itranspose=$(instructions "$editseq" -q -transpose 2 -nodrums -o "$out/edit.mid" "$scratch/zero.mid")
imap=$(instructions "$splitseq" -q -prefix "$out/track" -tempomap "$scratch/mid1.mid")
icut=$(instructions "$editseq" -q -from 10s -to 20s -o "$out/cut.mid" "$scratch/mid1.mid")

awk -v m="$(secs merge)" -v t="$(secs transposelarge)" -v p="$(secs map)" -v c="$(secs cutlarge)" \
    -v im="$imerge" -v it="$itranspose" -v ip="$imap" -v ic="$icut" \
    -v ts="$(rss transposesmall)" -v tl="$(rss transposelarge)" \
    -v cs="$(rss cutsmall)" -v cl="$(rss cutlarge)" -v runs="$runs" 'BEGIN {
    printf "one track of format 0: time at 128 MB, median of %d runs; instructions at 16 MB:\n", runs
    printf "  mergeseq -q:                        %6.2f s  %6.0f M\n", m, im / 1e6
    printf "  editseq -q -transpose 2 -nodrums:   %6.2f s  %6.0f M  (against mergeseq %.2f, %.2f)\n", t, it / 1e6, (m > 0 ? t / m : 0), it / im
    printf "255 tracks of format 1:\n"
    printf "  splitseq -q -tempomap:              %6.2f s  %6.0f M\n", p, ip / 1e6
    printf "  editseq -q -from 10s -to 20s:       %6.2f s  %6.0f M  (against splitseq %.2f, %.2f)\n", c, ic / 1e6, (p > 0 ? c / p : 0), ic / ip
    printf "peak resident memory of editseq, median of %d runs:\n", runs
    printf "  -transpose 2 -nodrums, 1 MB:    %6d KiB\n", ts
    printf "  -transpose 2 -nodrums, 128 MB:  %6d KiB  (%+.1f%% against 1 MB)\n", tl, (tl - ts) * 100 / ts
    printf "  -from 10s -to 20s, 1 MB:        %6d KiB\n", cs
    printf "  -from 10s -to 20s, 128 MB:      %6d KiB  (%+.1f%% against 1 MB)\n", cl, (cl - cs) * 100 / cs
}'
