#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each, one after another, from seed corpora that the
# data builder makes and the regression inputs kept in fuzz/regressions/<target>/; a new finding is
# written there and fails the run. SECONDS 0 only replays the seeds and the regression inputs.
# Usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_archive fuzz_tga fuzz_spline fuzz_v3o fuzz_rrm fuzz_xm fuzz_morph)

# Seeds: the builder's members sorted by kind, the whole archive for the driver, the show's module for the
# music layer, and small ones of both.
seeds=$build/fuzz-seeds
rm -rf "$seeds"
mkdir -p "$seeds/members" "$seeds/fuzz_archive" "$seeds/fuzz_tga" "$seeds/fuzz_spline" "$seeds/fuzz_v3o" "$seeds/fuzz_rrm" \
  "$seeds/fuzz_xm" "$seeds/fuzz_morph"
ASAN_OPTIONS=detect_leaks=0 "$build/mkdata" --members "$seeds/members" >/dev/null
ASAN_OPTIONS=detect_leaks=0 "$build/mkdata" "$seeds/fuzz_archive/data.wef" >/dev/null
ASAN_OPTIONS=detect_leaks=0 "$build/mkmusic" "$seeds/fuzz_xm/music.xm" >/dev/null
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_seeds" "$seeds" >/dev/null
for f in "$seeds"/members/*; do
  case "${f##*.}" in
    tga|TGA) cp "$f" "$seeds/fuzz_tga/" ;;
    sp|SP) cp "$f" "$seeds/fuzz_spline/" ;;
    V3O|v3o) cp "$f" "$seeds/fuzz_v3o/" ;;
    RRM|rrm) cp "$f" "$seeds/fuzz_rrm/" ;;
    SCX|32B) cp "$f" "$seeds/fuzz_morph/" ;;
  esac
done

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
passed=0
failed=0
for t in "${targets[@]}"; do
  regressions=$here/regressions/$t
  mkdir -p "$regressions"
  if [ "$seconds" -eq 0 ]; then
    # Replay: every seed and every kept input once.
    if "$build/fuzz/$t" -runs=0 -rss_limit_mb=2048 -timeout=30 "$seeds/$t" "$regressions" >"$build/$t.log" 2>&1; then
      passed=$((passed + 1))
    else
      status=1
      failed=$((failed + 1))
      echo "$t: replay failed, see $build/$t.log" >&2
      tail -30 "$build/$t.log" >&2
    fi
    continue
  fi
  work=$build/fuzz-corpus/$t
  mkdir -p "$work"
  "$build/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$regressions/" "$work" "$seeds/$t" "$regressions" >"$build/$t.log" 2>&1 \
    && passed=$((passed + 1)) \
    || { status=1; failed=$((failed + 1)); echo "$t: finding kept in $regressions, see $build/$t.log" >&2; tail -40 "$build/$t.log" >&2; }
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$build/$t.log" | sed "s/^/$t: /" || true
done
echo "fuzz: $passed passed, $failed failed"
exit $status
