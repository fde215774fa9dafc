#!/bin/bash
# What editseq and infoseq give, from two builds, compared byte for byte: for every input,
# editseq under each of a range of options (its output file, standard output and error, exit
# status), and infoseq's text and JSON reports, one run per input and one run over all of
# them with -j 4. A change to their speed must leave every one of these as it was.
#
#   bench/compare-edits.sh OLD NEW [-songs] [file or folder]...
#
# OLD and NEW are build folders, or any folders that hold the two programs. A folder among the
# inputs gives every file in it, at any depth. With -songs the inputs include the songs at hand,
# as they are and cut short at a few places: planetblupi's and crimson's and the MIDI lumps of
# freedoom's WAD files. Prints one line per difference and a count; the status is 1 when any
# was found. JOBS runs (default 4) go at once.
set -eu

old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
shift 2
for program in editseq infoseq; do
    for build in "$old" "$new"; do
        if [ ! -x "$build/$program" ]; then
            echo "$build/$program not found" >&2
            exit 1
        fi
    done
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/seqfile-compare-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/inputs"

# songs: the songs at hand in $scratch/inputs, each whole and cut at a third, a half, two
# thirds and one byte short of its end.
songs() {
    mkdir "$scratch/inputs/songs"
    for f in /usr/share/planetblupi/music/*.mid /usr/share/games/crimson/music/*.mid; do
        [ -f "$f" ] && cp "$f" "$scratch/inputs/songs/$(basename "$(dirname "$(dirname "$f")")")-$(basename "$f")"
    done
    for wad in /usr/share/games/doom/*.wad; do
        [ -f "$wad" ] || continue
        python3 - "$wad" "$scratch/inputs/songs" <<'EOF'
import os, struct, sys
wad, out = sys.argv[1], sys.argv[2]
data = open(wad, 'rb').read()
count, table = struct.unpack_from('<ii', data, 4)
for k in range(count):
    pos, size, name = struct.unpack_from('<ii8s', data, table + 16 * k)
    if data[pos:pos + 4] == b'MThd':
        name = name.rstrip(b'\0').decode('ascii', 'replace')
        base = os.path.basename(wad).split('.')[0]
        open(os.path.join(out, '%s-%s.mid' % (base, name)), 'wb').write(data[pos:pos + size])
EOF
    done
    for f in "$scratch"/inputs/songs/*.mid; do
        size=$(stat -c %s "$f")
        for cut in $((size / 3)) $((size / 2)) $((size * 2 / 3)) $((size - 1)); do
            head -c "$cut" "$f" >"${f%.mid}-cut$cut.mid"
        done
    done
}

n=0
for arg in "$@"; do
    if [ "$arg" = -songs ]; then
        songs
    elif [ -d "$arg" ]; then
        n=$((n + 1))
        mkdir "$scratch/inputs/$n"
        find "$arg" -type f -exec cp -t "$scratch/inputs/$n" {} +
    else
        n=$((n + 1))
        mkdir "$scratch/inputs/$n"
        cp "$arg" "$scratch/inputs/$n/"
    fi
done
find "$scratch/inputs" -type f | sort >"$scratch/list"

# The options of editseq's runs, one set a line.
cat >"$scratch/options" <<'EOF'
-nochase
-transpose 2 -nodrums
-transpose -3 -transposedrums
-from 10s -to 20s
-from 30s -to 60s
-from 2:1 -to 6:3.5
-from 100 -to 5000
-from 1920 -nochase
-to 1:02.5s
-tracks 1,3-5
-xtracks 2
-channels 1-9 -velocity 1.5
-xchannels 10 -map 2:5,3:4 -velocity -20
-drums -velocity +30
-speed 1.25
-tempo 100
-from 1s -to 3s -tempo 90
-drop bend,pressure,control,program,sysex,text,lyric,marker
-from 5s -to 15s -tracks 1,2 -nodrums -map 1:3 -transpose 2 -velocity +10 -speed 2
EOF

# run BUILD DIR ARGS...: one run in DIR, its exit status, standard output and error there.
cat >"$scratch/run" <<'EOF'
#!/bin/bash
build=$1 dir=$2
shift 2
mkdir -p "$dir"
cd "$dir"
status=0
"$build/$@" >stdout 2>stderr || status=$?
echo "$status" >status
EOF
# one LINE: the run named by LINE (input, then editseq's options or "info" or "json") from
# both builds, in folders of its own; a line on standard output for each difference.
cat >"$scratch/one" <<'EOF'
#!/bin/bash
scratch=$1 old=$2 new=$3 line=$4
input=${line%%	*}
what=${line#*	}
dir=$(mktemp -d "$scratch/runs/XXXXXXXX")
for side in old new; do
    build=$old
    [ "$side" = new ] && build=$new
    case $what in
    info) "$scratch/run" "$build" "$dir/$side" infoseq -q "$input" ;;
    json) "$scratch/run" "$build" "$dir/$side" infoseq -q -json "$input" ;;
    # shellcheck disable=SC2086 # the words of the options
    *) "$scratch/run" "$build" "$dir/$side" editseq -q $what -o out.mid "$input" ;;
    esac
done
if ! diff -r -q "$dir/old" "$dir/new" >/dev/null; then
    echo "differs: $what on $input: $(diff -r -q "$dir/old" "$dir/new" | sed 's|.*/new/||' | tr '\n' ' ')"
fi
rm -rf "$dir"
EOF
chmod +x "$scratch/run" "$scratch/one"
mkdir "$scratch/runs"

while read -r input; do
    while read -r options; do
        printf '%s\t%s\n' "$input" "$options"
    done <"$scratch/options"
    printf '%s\tinfo\n%s\tjson\n' "$input" "$input"
done <"$scratch/list" >"$scratch/lines"

tr '\n' '\0' <"$scratch/lines" |
    xargs -0 -n 1 -P "${JOBS:-4}" "$scratch/one" "$scratch" "$old" "$new" >"$scratch/found"

# All the inputs in one run of each build, with -j 4: the reports in the order given.
for side in old new; do
    build=$old
    [ "$side" = new ] && build=$new
    xargs -d '\n' "$build/infoseq" -q -json -j 4 <"$scratch/list" >"$scratch/all-$side.json" 2>"$scratch/all-$side.err" || true
done
cmp -s "$scratch/all-old.json" "$scratch/all-new.json" || echo "differs: infoseq -json -j 4 over all inputs" >>"$scratch/found"
cmp -s "$scratch/all-old.err" "$scratch/all-new.err" || echo "differs: infoseq -json -j 4 over all inputs, standard error" >>"$scratch/found"

cat "$scratch/found"
inputs=$(wc -l <"$scratch/list")
runs=$(wc -l <"$scratch/lines")
found=$(wc -l <"$scratch/found")
echo "$inputs inputs, $runs runs of each build and one of infoseq -j 4 over all: $found differences"
[ "$found" -eq 0 ]
