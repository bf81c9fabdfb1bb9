#!/bin/sh
# Runs every fuzz target of a KV_LIBFUZZER build for a while, a few at a time,
# each on a copy of its seed corpus (the corpora in the repository stay as
# they are), and prints executions, coverage and findings per target.
#
#   fuzz/run-all.sh <build folder> [seconds per target] [targets at once]
#
# Work corpora, logs and crashing inputs go to <build folder>/fuzz-run/.
set -eu

build=${1:?usage: fuzz/run-all.sh <build folder> [seconds] [jobs]}
seconds=${2:-180}
jobs=${3:-6}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/fuzz-run"
# Absolute, for the scratch home below: a relative XDG folder is ignored and
# the programs would fall back to the user's own.
run=$(cd "$build/fuzz-run" && pwd)

targets=""
for src in "$here"/*.cpp; do
    targets="$targets $(basename "$src" .cpp)"
done

one() {
    name=$1
    exe="$build/fuzz_$name"
    work="$run/corpus/$name"
    found="$run/findings/$name"
    rm -rf "$work" "$found"
    mkdir -p "$work" "$found"
    cp -R "$here/corpus/$name/." "$work/" 2>/dev/null || true
    # Settings and caches of the programs go to a scratch home, never the
    # user's own.
    XDG_CONFIG_HOME="$run/home/config" XDG_CACHE_HOME="$run/home/cache" \
    XDG_STATE_HOME="$run/home/state" XDG_DATA_HOME="$run/home/data" KV_NO_VIEWER=1 \
        "$exe" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=512 \
        -print_final_stats=1 -artifact_prefix="$found/" "$work" >"$run/$name.log" 2>&1 || true
}

if [ "${FUZZ_ONE:-}" != "" ]; then
    one "$FUZZ_ONE"
    exit 0
fi

echo "Fuzzing$targets for $seconds s each, $jobs at a time (logs in $run)"
printf '%s\n' $targets | FUZZ_ONE= xargs -P "$jobs" -I{} env FUZZ_ONE={} sh "$0" "$build" "$seconds" "$jobs"

# Findings are crashes, leaks, timeouts and out-of-memory inputs; slow units
# (one input over 10 s, often only a busy machine) are counted apart. A run
# that ended without libFuzzer's closing line ("Done N runs") and left no
# input behind ended some other way (an exit inside the program, a kill):
# that is a finding too, and its log says where.
printf '%-14s %14s %8s %8s %9s %9s %s\n' target executions edges features corpus findings slow
status=0
for name in $targets; do
    log="$run/$name.log"
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
    cov=$(printf '%s' "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(printf '%s' "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    corp=$(printf '%s' "$last" | sed -n 's/.* corp: \([0-9]*\).*/\1/p')
    crashes=$(find "$run/findings/$name" -type f ! -name 'slow-unit-*' | wc -l)
    if [ "$crashes" -eq 0 ] && ! grep -qE '^Done [0-9]+ runs' "$log"; then
        crashes=1
        echo "$name: the run ended without finishing (see $log)" >&2
    fi
    slow=$(find "$run/findings/$name" -type f -name 'slow-unit-*' | wc -l)
    [ "$crashes" -eq 0 ] || status=1
    printf '%-14s %14s %8s %8s %9s %9s %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$crashes" "$slow"
done
exit $status
