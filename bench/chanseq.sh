#!/bin/sh
# chanseq against mergeseq, both as whole processes on the same format-0 file: the time of
# each on a 16 MB input that uses all 16 channels, the peak resident memory of chanseq for a
# 1 MB and a 128 MB input, which must be the same, and that of chanseq and mergeseq on an
# input of one channel.
#
#   bench/chanseq.sh [build folder] [runs]
#
# The build folder (default build) must have been configured with -DSEQFILE_BENCH=ON and
# built. Each input is mergeseq's output of the generator's 255-track file with its format
# word set to 1, made as bench/merge.sh makes it (generatetwins). Each figure is the median
# of the runs (default 7), chanseq and mergeseq interleaved.
set -eu

build=${1:-build}
runs=${2:-7}
mergeseq=$build/mergeseq
chanseq=$build/chanseq
splitseq=$build/splitseq
genmidi=$build/bench/genmidi
. "$(dirname "$0")/lib.sh"
needprograms "$mergeseq" "$chanseq" "$splitseq" "$genmidi"

findgnutime

makescratch chanseq

# generate megabytes name: $scratch/name.mid, the format-0 merge of generatetwins' format-1
# input.
generate() {
    generatetwins "$1" "$2"
    "$mergeseq" -q -o "$scratch/$2.mid" "$scratch/${2}1.mid" 2>/dev/null
    rm "$scratch/${2}1.mid" "$scratch/${2}2.mid"
}

echo "generating inputs in $scratch"
generate 16 mid
generate 1 small
generate 128 large

# The one-channel input: channel 1's track of the small input sorted by channel, made a
# file of its own by splitseq once the format word says 2.
"$chanseq" -q -o "$scratch/sorted.mid" "$scratch/small.mid" 2>/dev/null
printf '\002' | dd of="$scratch/sorted.mid" bs=1 seek=9 conv=notrunc 2>/dev/null
"$splitseq" -q -prefix "$scratch/part" "$scratch/sorted.mid" 2>/dev/null
mv "$scratch/part2.mid" "$scratch/one.mid"
rm "$scratch"/part*.mid "$scratch/sorted.mid"

mkdir "$scratch/out"
i=0
while [ $i -lt "$runs" ]; do
    timedrun chan "$chanseq" -q -o "$scratch/out/channels.mid" "$scratch/mid.mid"
    timedrun merge "$mergeseq" -q -o "$scratch/out/merged.mid" "$scratch/mid.mid"
    timedrun small "$chanseq" -q -o "$scratch/out/channels.mid" "$scratch/small.mid"
    timedrun large "$chanseq" -q -o "$scratch/out/channels.mid" "$scratch/large.mid"
    timedrun onechan "$chanseq" -q -o "$scratch/out/channels.mid" "$scratch/one.mid"
    timedrun onemerge "$mergeseq" -q -o "$scratch/out/merged.mid" "$scratch/one.mid"
    i=$((i + 1))
done

chan=$(secs chan)
merge=$(secs merge)
small=$(rss small)
large=$(rss large)
onechan=$(rss onechan)
onemerge=$(rss onemerge)
size=$(wc -c <"$scratch/mid.mid")
awk -v c="$chan" -v m="$merge" -v a="$small" -v b="$large" -v oc="$onechan" -v om="$onemerge" \
    -v runs="$runs" -v size="$size" 'BEGIN {
    printf "format 0, %d bytes, median of %d runs:\n", size, runs
    printf "  chanseq -q:   %6.2f s\n", c
    printf "  mergeseq -q:  %6.2f s  (chanseq/mergeseq %.2f)\n", m, (m > 0 ? c / m : 0)
    printf "peak resident memory of chanseq, median of %d runs:\n", runs
    printf "  1 MB input:    %6d KiB\n", a
    printf "  128 MB input:  %6d KiB  (%+.1f%% against 1 MB)\n", b, (b - a) * 100 / a
    printf "peak resident memory on one channel, median of %d runs:\n", runs
    printf "  chanseq:       %6d KiB  (%+d KiB against mergeseq)\n", oc, oc - om
    printf "  mergeseq:      %6d KiB\n", om
}'
