#!/bin/sh
# The outputs of two builds side by side, byte for byte: every tool on every input given, each
# run in a folder of its own under the same names, its output files, standard output, standard
# error and exit status compared with the other build's.
#
#   bench/compare.sh reference-build build input...
#
# An input is a MIDI file, a folder of them (not descended into) or a WAD file, whose MIDI
# lumps are taken out first. Prints one line per difference and a count at the end; the
# status is 1 when any run differed.
set -eu

if [ $# -lt 3 ]; then
    echo "usage: bench/compare.sh reference-build build input..." >&2
    exit 1
fi
ref=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
shift 2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/seqfile-compare-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/in"

# The inputs, each copied under a number so that every run names it alike, with its text and
# CSV as the reference build's dumpseq writes them, damaged or not.
count=0
take() {
    count=$((count + 1))
    cp "$1" "$scratch/in/$count.mid"
    "$ref/dumpseq" -q -o "$scratch/in/$count.txt" "$scratch/in/$count.mid" 2>/dev/null || true
    "$ref/dumpseq" -q -csv -o "$scratch/in/$count.csv" "$scratch/in/$count.mid" 2>/dev/null || true
}
for arg in "$@"; do
    if [ -d "$arg" ]; then
        for f in "$arg"/*; do
            [ -f "$f" ] && take "$f"
        done
    else
        case $arg in
        *.wad | *.WAD)
            # The lumps that start with MThd, from the WAD's directory.
            python3 - "$arg" "$scratch/lumps" <<'EOF'
import os, struct, sys
data = open(sys.argv[1], 'rb').read()
os.makedirs(sys.argv[2], exist_ok=True)
n, at = struct.unpack('<4xii', data[:12])
for i in range(n):
    pos, size, name = struct.unpack('<ii8s', data[at + 16 * i:at + 16 * i + 16])
    if data[pos:pos + 4] == b'MThd':
        name = name.rstrip(b'\0').decode('latin-1')
        open(os.path.join(sys.argv[2], name + '.mid'), 'wb').write(data[pos:pos + size])
EOF
            for f in "$scratch/lumps"/*.mid; do
                take "$f"
            done
            rm -rf "$scratch/lumps"
            ;;
        *) take "$arg" ;;
        esac
    fi
done

# Each command runs in a folder with the input as in.mid, and its text and CSV as in.txt and
# in.csv; OUT stands for a file in it.
commands='splitseq in.mid
splitseq -tempomap in.mid
splitseq -q -tempomap -prefix part in.mid
mergeseq -o OUT in.mid
chanseq -o OUT in.mid
editseq -o OUT -from 1:2 -to 3:1 in.mid
editseq -o OUT -from 2s -to 5s -transpose 2 -nodrums in.mid
editseq -o OUT -tempo 90 -velocity 0.8 in.mid
editseq -o OUT -speed 1.5 -tracks 1,3-5 in.mid
dumpseq -o OUT in.mid
dumpseq -csv in.mid
undumpseq -o OUT in.txt
undumpseq -csv -o OUT in.csv
infoseq -json in.mid'

# run build folder command: the command of the build in a fresh folder.
run() {
    rm -rf "$2"
    mkdir "$2"
    cp "$scratch/in/$i.mid" "$2/in.mid"
    for form in txt csv; do
        # None where dumpseq refused the input before writing.
        [ ! -f "$scratch/in/$i.$form" ] || cp "$scratch/in/$i.$form" "$2/in.$form"
    done
    build=$1
    # shellcheck disable=SC2046 # the words of the command
    (
        cd "$2"
        set -- $(echo "$3" | sed 's/OUT/out.bin/')
        tool=$1
        shift
        status=0
        "$build/$tool" "$@" >stdout 2>stderr </dev/null || status=$?
        echo $status >status
    )
}

differ=0
runs=0
i=1
while [ $i -le "$count" ]; do
    echo "$commands" | while IFS= read -r command; do
        run "$ref" "$scratch/ref" "$command"
        run "$new" "$scratch/new" "$command"
        if ! diff -r "$scratch/ref" "$scratch/new" >/dev/null; then
            echo "differs: $command on input $i"
            echo x >>"$scratch/differed"
        fi
        echo x >>"$scratch/runs"
    done
    i=$((i + 1))
done
[ -f "$scratch/runs" ] && runs=$(wc -l <"$scratch/runs")
[ -f "$scratch/differed" ] && differ=$(wc -l <"$scratch/differed")
echo "$count inputs, $runs runs, $differ differed"
[ "$differ" -eq 0 ]
