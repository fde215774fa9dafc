#!/bin/sh
# The shipped sample is exactly what its generator writes; skips without python3.
command -v python3 >/dev/null 2>&1 || { echo "python3 not found"; exit 77; }
src="$1"
out="$2"
python3 "$src/examples/makesample.py" "$out" || exit 1
cmp "$out" "$src/examples/sample.mid"
