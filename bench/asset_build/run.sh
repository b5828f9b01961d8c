#!/usr/bin/env bash
# Times the asset build step on a stand-in front end of the web client's size:
#   bench/asset_build/run.sh TOOL [EARLIER_TOOL]
# cold builds at qualities 9 to 11, a rebuild with nothing changed, a rebuild after one
# script changed, and, when given, an earlier tool's cold build for comparison.
set -euo pipefail
tool=$(realpath "$1")
earlier=${2:+$(realpath "$2")}
work=$(mktemp -d "${TMPDIR:-/tmp}/asset-build-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$(dirname "$0")/make_stand_in.py" "$work/dist" >/dev/null
echo "stand-in: $(find "$work/dist" -type f | wc -l) files, $(du -sb "$work/dist" | cut -f1) bytes"

timed() {  # label, then the command; prints wall and CPU seconds and the table's size
    local label=$1
    shift
    local start end out
    start=$(date +%s.%N)
    out=$( { /usr/bin/time -f "%U %S" "$@" >"$work/out"; } 2>&1 | tail -1)
    end=$(date +%s.%N)
    printf '%-34s %6.2f s wall %7.2f s CPU  %s\n' "$label" "$(echo "$end - $start" | bc)" \
        "$(echo "$out" | awk '{print $1 + $2}')" "$(grep -o '[0-9]* compressed' "$work/out")"
}

for quality in 9 10 11; do
    rm -rf "$work/cache"
    timed "quality $quality, cold" "$tool" "$work/dist" "$work/t.cpp" "$work/t.bin" \
        --cache="$work/cache" --quality=$quality
done
timed "default, cold" "$tool" "$work/dist" "$work/t.cpp" "$work/t.bin" --cache="$work/cache2"
timed "default, nothing changed" "$tool" "$work/dist" "$work/t.cpp" "$work/t.bin" \
    --cache="$work/cache2"
echo "// changed" >>"$(find "$work/dist/assets" -name '*.js' | sort | sed -n 100p)"
timed "default, one script changed" "$tool" "$work/dist" "$work/t.cpp" "$work/t.bin" \
    --cache="$work/cache2"
if [ -n "$earlier" ]; then
    timed "earlier tool, cold" "$earlier" "$work/dist" "$work/t.cpp" "$work/t.bin"
fi
