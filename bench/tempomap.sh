#!/bin/sh
# splitseq -tempomap against the plain split, both as whole processes: the time of the split of
# a 16 MB format-1 input with 255 tracks with -tempomap against the plain split of its format-2
# twin, on two inputs, by the clock in nanoseconds, and the peak resident memory of the
# -tempomap split for a 1 MB and a 128 MB input, which must be about the same, and for an input
# of 100,000 tempo events over 4 tracks, which must stay under 4 MiB.
#
#   bench/tempomap.sh [build folder] [runs]
#
# The build folder (default build) must have been configured with -DSEQFILE_BENCH=ON and
# built. The first inputs are made as bench/merge.sh makes them, so every track is a track of
# notes with tempo events all through it, and every output gets the tempo map of all the
# others: the case where the map costs most. Beside them, what the larger output costs by
# itself: the plain split of a format-2 input whose tracks are the -tempomap outputs' own
# (the same events to decode and write, without a map), and the raw chunk copy (rawsplit) of
# that input and of the twin. The second pair holds its tempo map in track 1 alone, as most
# songs do (genmidi -conductor). Each figure is the median of the runs (default 7): the
# splits and copies interleaved, and the memory runs in rounds of their own before them, so
# that the writing back of their outputs does not fall on the timed runs.
set -eu

build=${1:-build}
runs=${2:-7}
splitseq=$build/splitseq
genmidi=$build/bench/genmidi
rawsplit=$build/bench/rawsplit
. "$(dirname "$0")/lib.sh"
needprograms "$splitseq" "$genmidi" "$rawsplit"

findgnutime

makescratch tempomap

echo "generating inputs in $scratch"
generatetwins 16 mid
generatetwins 16 con 255 -conductor
generatetwins 1 small
generatetwins 128 large
"$genmidi" -tempi 100000 -tracks 4 "$scratch/tempi.mid" >/dev/null

# Each run writes the same 255 names again.
mkdir "$scratch/out"
out=$scratch/out/track
i=0
while [ $i -lt "$runs" ]; do
    timedrun small "$splitseq" -q -prefix "$out" -tempomap "$scratch/small1.mid"
    timedrun large "$splitseq" -q -prefix "$out" -tempomap "$scratch/large1.mid"
    timedrun tempi "$splitseq" -q -prefix "$out" -tempomap "$scratch/tempi.mid"
    i=$((i + 1))
done
# The twin's header (format 2, 255 tracks, the same division) and the track chunks of the
# -tempomap outputs, each after its file's 14-byte header.
"$splitseq" -q -prefix "$out" -tempomap "$scratch/mid1.mid" 2>/dev/null
head -c 14 "$scratch/mid2.mid" >"$scratch/same2.mid"
t=1
while [ $t -le 255 ]; do
    tail -c +15 "$out$t.mid" >>"$scratch/same2.mid"
    t=$((t + 1))
done
sync
i=0
while [ $i -lt "$runs" ]; do
    clocked map "$splitseq" -q -prefix "$out" -tempomap "$scratch/mid1.mid"
    clocked plain "$splitseq" -q -prefix "$out" "$scratch/mid2.mid"
    clocked same "$splitseq" -q -prefix "$out" "$scratch/same2.mid"
    clocked raw "$rawsplit" "$out" "$scratch/mid2.mid"
    clocked rawsame "$rawsplit" "$out" "$scratch/same2.mid"
    clocked conmap "$splitseq" -q -prefix "$out" -tempomap "$scratch/con1.mid"
    clocked conplain "$splitseq" -q -prefix "$out" "$scratch/con2.mid"
    i=$((i + 1))
done

map=$(secs map)
plain=$(secs plain)
same=$(secs same)
raw=$(secs raw)
rawsame=$(secs rawsame)
conmap=$(secs conmap)
conplain=$(secs conplain)
small=$(rss small)
large=$(rss large)
tempi=$(rss tempi)
awk -v m="$map" -v p="$plain" -v s="$same" -v r="$raw" -v rs="$rawsame" -v cm="$conmap" -v cp="$conplain" -v a="$small" -v b="$large" -v t="$tempi" -v runs="$runs" 'BEGIN {
    printf "16 MB, 255 tracks, median of %d runs:\n", runs
    printf "  splitseq -q -tempomap, format 1:  %7.4f s\n", m
    printf "  splitseq -q, format 2:            %7.4f s  (tempomap/plain %.2f)\n", p, (p > 0 ? m / p : 0)
    printf "  splitseq -q, the outputs as input: %7.4f s  (against plain %.2f)\n", s, (p > 0 ? s / p : 0)
    printf "  raw chunk copy, format 2:         %7.4f s\n", r
    printf "  raw chunk copy, the outputs:      %7.4f s  (against the first %.2f)\n", rs, (r > 0 ? rs / r : 0)
    printf "16 MB, 255 tracks, the tempo map in track 1 alone, median of %d runs:\n", runs
    printf "  splitseq -q -tempomap, format 1:  %7.4f s\n", cm
    printf "  splitseq -q, format 2:            %7.4f s  (tempomap/plain %.2f)\n", cp, (cp > 0 ? cm / cp : 0)
    printf "peak resident memory of splitseq -q -tempomap, median of %d runs:\n", runs
    printf "  1 MB input:    %6d KiB\n", a
    printf "  128 MB input:  %6d KiB  (%+.1f%% against 1 MB)\n", b, (b - a) * 100 / a
    printf "  100,000 tempo events, 4 tracks:  %6d KiB\n", t
}'
