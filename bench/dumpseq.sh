#!/bin/sh
# dumpseq and undumpseq against midicsv and csvmidi, as whole processes on the generator's
# 16 MB input: the time of each, and the peak resident memory of dumpseq and undumpseq for
# a 1 MB and a 128 MB input, which must be the same.
#
#   bench/dumpseq.sh [build folder] [runs]
#
# The build folder (default build) must have been configured with -DSEQFILE_BENCH=ON and
# built; midicsv and csvmidi (Debian: midicsv) must be installed. The dumps go to files in
# a scratch folder, as the texts that the undumps read back. Each figure is the median of
# the runs (default 7), the programs interleaved.
set -eu

build=${1:-build}
runs=${2:-7}
dumpseq=$build/dumpseq
undumpseq=$build/undumpseq
genmidi=$build/bench/genmidi
. "$(dirname "$0")/lib.sh"
needprograms "$dumpseq" "$undumpseq" "$genmidi"
for program in midicsv csvmidi; do
    command -v $program >/dev/null || { echo "$program not found (Debian: midicsv)" >&2; exit 1; }
done

findgnutime

makescratch dumpseq

echo "generating inputs in $scratch"
"$genmidi" 16 "$scratch/mid.mid" >/dev/null
"$genmidi" 1 "$scratch/small.mid" >/dev/null
"$genmidi" 128 "$scratch/large.mid" >/dev/null
"$dumpseq" -q -o "$scratch/mid.txt" "$scratch/mid.mid" 2>/dev/null
midicsv "$scratch/mid.mid" "$scratch/mid.csv"
"$dumpseq" -q -o "$scratch/small.txt" "$scratch/small.mid" 2>/dev/null
"$dumpseq" -q -o "$scratch/large.txt" "$scratch/large.mid" 2>/dev/null

# Each run writes a new file: truncating the last run's output, up to a gigabyte after the
# 128 MB input, would be timed with the run that replaces it.
mkdir "$scratch/out"
# The times are clocked in nanoseconds, the memory taken with GNU time.
fresh() {
    rm -f "$scratch"/out/*
    "$@"
}
i=0
while [ $i -lt "$runs" ]; do
    fresh clocked dump "$dumpseq" -q -o "$scratch/out/text" "$scratch/mid.mid"
    fresh clocked midicsv midicsv "$scratch/mid.mid" "$scratch/out/csv"
    fresh clocked dumpcsv "$dumpseq" -q -csv -o "$scratch/out/csv" "$scratch/mid.mid"
    fresh clocked undump "$undumpseq" -q -o "$scratch/out/mid" "$scratch/mid.txt"
    fresh clocked csvmidi csvmidi "$scratch/mid.csv" "$scratch/out/mid"
    fresh clocked undumpcsv "$undumpseq" -q -csv -o "$scratch/out/mid" "$scratch/mid.csv"
    fresh timedrun dumpsmall "$dumpseq" -q -o "$scratch/out/text" "$scratch/small.mid"
    fresh timedrun dumplarge "$dumpseq" -q -o "$scratch/out/text" "$scratch/large.mid"
    fresh timedrun undumpsmall "$undumpseq" -q -o "$scratch/out/mid" "$scratch/small.txt"
    fresh timedrun undumplarge "$undumpseq" -q -o "$scratch/out/mid" "$scratch/large.txt"
    i=$((i + 1))
done

size=$(wc -c <"$scratch/mid.mid")
textsize=$(wc -c <"$scratch/mid.txt")
csvsize=$(wc -c <"$scratch/mid.csv")
awk -v d="$(secs dump)" -v m="$(secs midicsv)" -v dc="$(secs dumpcsv)" \
    -v u="$(secs undump)" -v c="$(secs csvmidi)" -v uc="$(secs undumpcsv)" \
    -v ds="$(rss dumpsmall)" -v dl="$(rss dumplarge)" -v us="$(rss undumpsmall)" \
    -v ul="$(rss undumplarge)" -v runs="$runs" -v size="$size" -v text="$textsize" \
    -v csv="$csvsize" 'BEGIN {
    printf "%d bytes of MIDI, %d of text, %d of CSV; median of %d runs:\n", size, text, csv, runs
    printf "  dumpseq -q:        %6.3f s  (midicsv/dumpseq %.1f)\n", d, (d > 0 ? m / d : 0)
    printf "  dumpseq -q -csv:   %6.3f s  (midicsv/dumpseq -csv %.1f)\n", dc, (dc > 0 ? m / dc : 0)
    printf "  midicsv:           %6.3f s\n", m
    printf "  undumpseq -q:      %6.3f s  (csvmidi/undumpseq %.1f)\n", u, (u > 0 ? c / u : 0)
    printf "  undumpseq -q -csv: %6.3f s  (csvmidi/undumpseq -csv %.1f)\n", uc, (uc > 0 ? c / uc : 0)
    printf "  csvmidi:           %6.3f s\n", c
    printf "peak resident memory, median of %d runs:\n", runs
    printf "  dumpseq, 1 MB input:      %6d KiB\n", ds
    printf "  dumpseq, 128 MB input:    %6d KiB  (%+.1f%% against 1 MB)\n", dl, (dl - ds) * 100 / ds
    printf "  undumpseq, 1 MB file:     %6d KiB\n", us
    printf "  undumpseq, 128 MB file:   %6d KiB  (%+.1f%% against 1 MB)\n", ul, (ul - us) * 100 / us
}'
