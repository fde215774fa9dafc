#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time, starting from
# the seed corpus and the kept findings. Any finding fails the run; its input is printed
# in hex and left in the artifact folder.
#   fuzz/run.sh [seconds per target, default 60]
# FUZZ_BUILD names the build folder (default build-fuzz), FUZZ_JOBS the build jobs.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-8}

# clang and its fuzzer runtime: try a one-line target, install only when it will not link.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/t.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/t.cpp" -o "$probe/t" 2>/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-14-dev
fi

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DSEQFILE_FUZZ=ON \
  -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Every NAME_fuzz.cpp here is a target: the library's first, then the tools'.
targets=$(cd "$root/fuzz" && for f in reader merger; do echo "$f"; done
          ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//' | grep -v -x -e reader -e merger)
cmake --build "$build" -j "$jobs" --target $(printf '%s_fuzz ' $targets)

status=0
for target in $targets; do
  # New inputs go to a copy of the corpus, so the repository keeps its small seed set.
  work="$build/fuzz-work/$target"
  artifacts="$build/fuzz-findings/$target"
  rm -rf "$work" "$artifacts"
  mkdir -p "$work" "$artifacts"
  cp "$root"/fuzz/corpus/* "$work"/
  find "$root/fuzz/crashes" -maxdepth 1 -type f ! -name '.*' -exec cp {} "$work"/ \;
  echo "== $target: $seconds s"
  # The tool prints a line per output file and per warning; -close_fd_mask keeps the
  # log to the fuzzer's own lines and any report.
  rc=0
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=4096 -close_fd_mask=3 -print_final_stats=1 \
    -dict="$root/fuzz/smf.dict" -artifact_prefix="$artifacts/" "$work" \
    >"$build/fuzz-$target.log" 2>&1 || rc=$?
  # The fuzzer's own progress lines and its dictionary advice are left out.
  grep -v -E '^(#[0-9]+|"|###### )' "$build/fuzz-$target.log" | tail -n 60 || true
  grep -E '^#[0-9]+.*DONE' "$build/fuzz-$target.log" || true
  found=0
  for f in "$artifacts"/*; do
    [ -e "$f" ] || continue
    found=1
    echo "finding of $target: $f ($(wc -c <"$f") bytes)"
    od -An -tx1 -v "$f"
  done
  if [ "$found" -ne 0 ] || [ "$rc" -ne 0 ]; then
    echo "$target: finding or failure (exit status $rc)"
    status=1
  fi
done
exit "$status"
