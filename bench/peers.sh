#!/bin/sh
# The split against its limit and a peer, all as whole processes on the same 16 MB input
# with 256 tracks: rawsplit, the raw copy of each track chunk into a file of its own with no
# parsing; splitseq -q; and portsmfsplit, the streaming split of portsmf (Debian's
# libportsmf-dev), skipped when it was not built.
#
#   bench/peers.sh [build folder] [runs] [megabytes] [tracks]
#
# The build folder (default build) must have been configured with -DSEQFILE_BENCH=ON and
# built. Each figure is the median of the runs (default 7), the programs interleaved in
# every round.
set -eu

build=${1:-build}
runs=${2:-7}
megabytes=${3:-16}
tracks=${4:-256}
splitseq=$build/splitseq
rawsplit=$build/bench/rawsplit
portsmf=$build/bench/portsmfsplit
genmidi=$build/bench/genmidi
. "$(dirname "$0")/lib.sh"
needprograms "$splitseq" "$rawsplit" "$genmidi"
if [ ! -x "$portsmf" ]; then
    echo "portsmfsplit not built (Debian: libportsmf-dev); the peer is skipped" >&2
    portsmf=
fi

makescratch peers

echo "generating the input in $scratch"
"$genmidi" -tracks "$tracks" "$megabytes" "$scratch/in.mid" >/dev/null

i=0
while [ $i -lt "$runs" ]; do
    rm -rf "$scratch/out" && mkdir "$scratch/out"
    clocked raw "$rawsplit" "$scratch/out/raw" "$scratch/in.mid"
    clocked split "$splitseq" -q -prefix "$scratch/out/split" "$scratch/in.mid"
    if [ -n "$portsmf" ]; then
        clocked portsmf "$portsmf" "$scratch/out/portsmf" "$scratch/in.mid"
    fi
    i=$((i + 1))
done

raw=$(secs raw)
split=$(secs split)
peer=
if [ -n "$portsmf" ]; then
    peer=$(secs portsmf)
fi
awk -v r="$raw" -v s="$split" -v p="$peer" -v mb="$megabytes" -v t="$tracks" -v runs="$runs" 'BEGIN {
    printf "%s MB, %d tracks, median of %d runs:\n", mb, t, runs
    printf "  raw chunk copy:  %7.4f s\n", r
    printf "  splitseq -q:     %7.4f s  (%.2f times the raw copy)\n", s, (r > 0 ? s / r : 0)
    if (p != "")
        printf "  portsmf split:   %7.4f s  (splitseq %.2f times its time)\n", p, (p > 0 ? s / p : 0)
}'
