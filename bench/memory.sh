#!/bin/sh
# Peak resident memory of splitseq on a 1 MB and a 128 MB generated input, which must be the
# same, and the time of the large-delta input against the normal one of the same size.
#
#   bench/memory.sh [build folder] [runs]
#
# The build folder (default build) must have been configured with -DSEQFILE_BENCH=ON and
# built. Inputs and outputs go to a scratch folder that is removed at the end. Each figure is
# the median of the runs (default 5).
set -eu

build=${1:-build}
runs=${2:-5}
splitseq=$build/splitseq
genmidi=$build/bench/genmidi
. "$(dirname "$0")/lib.sh"
needprograms "$splitseq" "$genmidi"

findgnutime

makescratch memory

# measure name: runs splitseq on $scratch/name.mid and sets rss (KiB) and secs (median).
measure() {
    rm -f "$scratch/rss" "$scratch/secs"
    i=0
    while [ $i -lt "$runs" ]; do
        rm -rf "$scratch/out" && mkdir "$scratch/out"
        "$gnutime" -o "$scratch/time" -f '%M %e' \
            "$splitseq" -q -prefix "$scratch/out/track" "$scratch/$1.mid" 2>"$scratch/log" || {
            echo "splitseq failed on $1.mid:" >&2
            grep -v '^writing ' "$scratch/log" >&2 || true
            exit 1
        }
        if grep -v '^writing ' "$scratch/log" >&2; then
            echo "unexpected messages from splitseq on $1.mid" >&2
            exit 1
        fi
        tail -n 1 "$scratch/time" | awk '{ print $1 }' >>"$scratch/rss"
        tail -n 1 "$scratch/time" | awk '{ print $2 }' >>"$scratch/secs"
        i=$((i + 1))
    done
    rss=$(median <"$scratch/rss")
    secs=$(median <"$scratch/secs")
}

echo "generating inputs in $scratch"
"$genmidi" 1 "$scratch/small.mid" >/dev/null
"$genmidi" 128 "$scratch/large.mid" >/dev/null
"$genmidi" -large 128 "$scratch/largedelta.mid" >/dev/null

measure small
small_rss=$rss
measure large
large_rss=$rss
large_secs=$secs
measure largedelta
delta_secs=$secs

awk -v s="$small_rss" -v l="$large_rss" -v n="$large_secs" -v d="$delta_secs" -v runs="$runs" 'BEGIN {
    printf "peak resident memory, median of %d runs:\n", runs
    printf "  1 MB input:    %6d KiB\n", s
    printf "  128 MB input:  %6d KiB  (%+.1f%% against 1 MB)\n", l, (l - s) * 100 / s
    printf "time of the 128 MB inputs, median of %d runs:\n", runs
    printf "  normal deltas: %6.2f s\n", n
    pct = n > 0 ? (d - n) * 100 / n : 0
    printf "  large deltas:  %6.2f s  (%+.1f%% against normal)\n", d, pct
}'
