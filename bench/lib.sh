# Shell functions shared by the benchmark scripts; sourced, not run.

# needprograms path...: each must be an executable of the build folder.
needprograms() {
    for needed in "$@"; do
        if [ ! -x "$needed" ]; then
            echo "$needed not found: configure with -DSEQFILE_BENCH=ON and build first" >&2
            exit 1
        fi
    done
}

# aptinstall package: installs the Debian package, reading the package lists first when the
# install fails without them.
aptinstall() {
    apt-get install -y "$1" >/dev/null || { apt-get update >/dev/null && apt-get install -y "$1" >/dev/null; }
}

# needvalgrind: installs valgrind when it is missing.
needvalgrind() {
    if ! command -v valgrind >/dev/null; then
        echo "installing valgrind" >&2
        aptinstall valgrind
    fi
}

# Sets gnutime to GNU time, installing it when missing: it reports the peak resident set in
# KiB (%M); the shell's own time does not.
findgnutime() {
    gnutime=$(command -v /usr/bin/time || true)
    if [ -z "$gnutime" ] || ! "$gnutime" -f %M true >/dev/null 2>&1; then
        echo "installing GNU time" >&2
        aptinstall time
        gnutime=/usr/bin/time
    fi
}

# makescratch name: sets scratch to a new folder seqfile-name-XXXXXX under $TMPDIR (default
# /tmp), removed when the script exits.
makescratch() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/seqfile-$1-XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
}

# The median of the numbers on standard input, one a line.
median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# generatetwins megabytes name [tracks [option]]: $scratch/name2.mid as $genmidi writes it
# with tracks tracks (default 255) and the option, and name1.mid the same with its format word
# set to 1.
generatetwins() {
    # shellcheck disable=SC2086 # no option is no word
    "$genmidi" -tracks "${3:-255}" ${4:-} "$1" "$scratch/${2}2.mid" >/dev/null
    cp "$scratch/${2}2.mid" "$scratch/${2}1.mid"
    printf '\001' | dd of="$scratch/${2}1.mid" bs=1 seek=9 conv=notrunc 2>/dev/null
}

# timedrun label program args...: appends "secs rss" of one run to $scratch/label, with
# $gnutime; any message but the "writing" lines ends the script.
timedrun() {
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

# clocked label program args...: appends the seconds of one run to $scratch/label, from the
# clock in nanoseconds, which GNU time's hundredths cannot resolve here; standard output is
# dropped, and any message but the "writing" lines ends the script.
clocked() {
    label=$1
    shift
    start=$(date +%s%N)
    "$@" 2>"$scratch/log" >/dev/null || {
        echo "$label failed:" >&2
        cat "$scratch/log" >&2
        exit 1
    }
    stop=$(date +%s%N)
    if grep -v '^writing ' "$scratch/log" >&2; then
        echo "unexpected messages from $label" >&2
        exit 1
    fi
    echo "$start $stop" | awk '{ printf "%.4f\n", ($2 - $1) / 1e9 }' >>"$scratch/$label"
}

# secs label, rss label: the median of the seconds, and of the peak resident KiB, that
# timedrun or clocked appended to $scratch/label.
secs() { awk '{ print $1 }' "$scratch/$1" | median; }
rss() { awk '{ print $2 }' "$scratch/$1" | median; }
