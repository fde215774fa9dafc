# Shell functions shared by the benchmark scripts; sourced, not run.

# needprograms path...: each must be an executable of the build folder.
needprograms() {
    for program in "$@"; do
        if [ ! -x "$program" ]; then
            echo "$program not found: configure with -DSEQFILE_BENCH=ON and build first" >&2
            exit 1
        fi
    done
}

# Sets gnutime to GNU time, installing it when missing: it reports the peak resident set in
# KiB (%M); the shell's own time does not.
findgnutime() {
    gnutime=$(command -v /usr/bin/time || true)
    if [ -z "$gnutime" ] || ! "$gnutime" -f %M true >/dev/null 2>&1; then
        echo "installing GNU time" >&2
        apt-get install -y time >/dev/null || { apt-get update >/dev/null && apt-get install -y time >/dev/null; }
        gnutime=/usr/bin/time
    fi
}

# run label program args...: appends "secs rss" of one run to $scratch/label, with the
# program findgnutime found; fails on a failed run or on any message but the "writing" lines.
run() {
    label=$1
    shift
    "$gnutime" -o "$scratch/time" -f '%e %M' "$@" 2>"$scratch/log" || {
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

# The median of the numbers on standard input, one a line.
median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
