#!/bin/bash
# infoseq as a whole process: its time on a 16 MB format-1 input with 255 tracks against
# mergeseq's on the same file, its peak resident memory at 1 MB and 128 MB, which must be
# the same, and -j 8 against -j 1 on a folder of 1,000 copies of each of the examples.
#
#   bench/infoseq.sh [build folder] [runs]
#
# The build folder (default build) must have been configured with -DSEQFILE_BENCH=ON and
# built. The inputs are made as bench/merge.sh makes them (generatetwins). Each figure is
# the median of the runs (default 7), the programs interleaved. The short runs over the
# folder are timed by the shell's clock to the microsecond, since GNU time gives
# hundredths of a second; the folder's reports go to /dev/null. The same command line
# given to /bin/true times what the shell and the system take to start a program with so
# many names, which both runs pay: the ratio is given with it and without it.
set -eu

build=${1:-build}
runs=${2:-7}
infoseq=$build/infoseq
mergeseq=$build/mergeseq
genmidi=$build/bench/genmidi
examples=$(cd "$(dirname "$0")/../examples" && pwd)
. "$(dirname "$0")/lib.sh"
needprograms "$infoseq" "$mergeseq" "$genmidi"

findgnutime

makescratch infoseq

echo "generating inputs in $scratch"
generatetwins 16 mid
generatetwins 1 small
generatetwins 128 large
mkdir "$scratch/copies" "$scratch/out"
for i in $(seq 1000); do
    for f in "$examples"/*.mid; do
        cp "$f" "$scratch/copies/$i-$(basename "$f")"
    done
done
files=$(ls "$scratch/copies" | wc -l)

# inforun label args...: infoseq -q with args, its reports to /dev/null, under timedrun.
inforun() {
    label=$1
    shift
    timedrun "$label" sh -c 'exec "$0" "$@" > /dev/null' "$infoseq" -q "$@"
}

# folderrun jobs [program]: one run of infoseq, or of program with the same arguments, over
# the folder, its microseconds appended to $scratch/jJOBS (with a program, $scratch/start).
folderrun() {
    start=${EPOCHREALTIME/./}
    "${2:-$infoseq}" -q -json -j "$1" "$scratch"/copies/* >/dev/null
    end=${EPOCHREALTIME/./}
    if [ $# -gt 1 ]; then
        echo $((end - start)) >>"$scratch/start"
    else
        echo $((end - start)) >>"$scratch/j$1"
    fi
}

i=0
while [ $i -lt "$runs" ]; do
    inforun info "$scratch/mid1.mid"
    timedrun merge "$mergeseq" -q -o "$scratch/out/merged.mid" "$scratch/mid1.mid"
    inforun small "$scratch/small1.mid"
    inforun large "$scratch/large1.mid"
    folderrun 1
    folderrun 8
    folderrun 8 /bin/true
    i=$((i + 1))
done

info=$(secs info)
merge=$(secs merge)
small=$(rss small)
large=$(rss large)
one=$(median <"$scratch/j1")
eight=$(median <"$scratch/j8")
launch=$(median <"$scratch/start")
awk -v i="$info" -v m="$merge" -v a="$small" -v b="$large" -v one="$one" -v eight="$eight" \
    -v launch="$launch" -v runs="$runs" -v files="$files" 'BEGIN {
    printf "16 MB, 255 tracks, format 1, median of %d runs:\n", runs
    printf "  infoseq -q:   %6.2f s\n", i
    printf "  mergeseq -q:  %6.2f s  (infoseq/mergeseq %.2f)\n", m, (m > 0 ? i / m : 0)
    printf "peak resident memory of infoseq, median of %d runs:\n", runs
    printf "  1 MB input:    %6d KiB\n", a
    printf "  128 MB input:  %6d KiB  (%+.1f%% against 1 MB)\n", b, (b - a) * 100 / a
    printf "%d copies of the examples, infoseq -q -json, median of %d runs:\n", files, runs
    printf "  -j 1:  %8.1f ms\n", one / 1000
    printf "  -j 8:  %8.1f ms  (-j 1 / -j 8 %.2f)\n", eight / 1000, (eight > 0 ? one / eight : 0)
    printf "  /bin/true with the same arguments: %.1f ms; without it -j 1 / -j 8 %.2f\n", \
        launch / 1000, (eight > launch ? (one - launch) / (eight - launch) : 0)
}'
