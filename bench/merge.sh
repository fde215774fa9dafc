#!/bin/sh
# mergeseq against splitseq, both as whole processes: the time of a merge of a 16 MB format-1
# input with 255 tracks against the split of its format-2 twin, and the peak resident memory
# of the merge for a 1 MB and a 128 MB input, which must be the same.
#
#   bench/merge.sh [build folder] [runs] [tracks]
#
# The build folder (default build) must have been configured with -DSEQFILE_BENCH=ON and
# built. Each input is the generator's output with -tracks 255 (or tracks, at most 4096 so
# that the 1 MB input holds them) and the format word set to 1; its twin keeps the format 2
# the generator writes. Each figure is the median of the runs (default 7), merges and splits
# interleaved. For the instructions per event of the merge, see instructions.sh (TOOL=).
set -eu

build=${1:-build}
runs=${2:-7}
tracks=${3:-255}
splitseq=$build/splitseq
mergeseq=$build/mergeseq
genmidi=$build/bench/genmidi
. "$(dirname "$0")/lib.sh"
needprograms "$splitseq" "$mergeseq" "$genmidi"

findgnutime

makescratch merge

echo "generating inputs in $scratch"
generatetwins 16 mid "$tracks"
generatetwins 1 small "$tracks"
generatetwins 128 large "$tracks"

# The memory rounds come first: run between the timed ones, the 128 MB merge left its output
# being written back during the next timed run.
mkdir "$scratch/out"
i=0
while [ $i -lt "$runs" ]; do
    timedrun small "$mergeseq" -q -o "$scratch/out/merged.mid" "$scratch/small1.mid"
    timedrun large "$mergeseq" -q -o "$scratch/out/merged.mid" "$scratch/large1.mid"
    i=$((i + 1))
done
sync
i=0
while [ $i -lt "$runs" ]; do
    timedrun merge "$mergeseq" -q -o "$scratch/out/merged.mid" "$scratch/mid1.mid"
    timedrun split "$splitseq" -q -prefix "$scratch/out/track" "$scratch/mid2.mid"
    i=$((i + 1))
done

merge=$(secs merge)
split=$(secs split)
small=$(rss small)
large=$(rss large)
awk -v m="$merge" -v s="$split" -v a="$small" -v b="$large" -v runs="$runs" -v tracks="$tracks" 'BEGIN {
    printf "16 MB, %d tracks, median of %d runs:\n", tracks, runs
    printf "  mergeseq -q, format 1:  %6.2f s\n", m
    printf "  splitseq -q, format 2:  %6.2f s  (merge/split %.1f)\n", s, (s > 0 ? m / s : 0)
    printf "peak resident memory of mergeseq, median of %d runs:\n", runs
    printf "  1 MB input:    %6d KiB\n", a
    printf "  128 MB input:  %6d KiB  (%+.1f%% against 1 MB)\n", b, (b - a) * 100 / a
}'
