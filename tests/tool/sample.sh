#!/bin/sh
# The shipped samples are exactly what their generator writes; skips without python3.
command -v python3 >/dev/null 2>&1 || { echo "python3 not found"; exit 77; }
src="$1"
out="$2"
out1="$3"
python3 "$src/examples/makesample.py" "$out" "$out1" || exit 1
cmp "$out" "$src/examples/sample.mid" && cmp "$out1" "$src/examples/sample1.mid"
