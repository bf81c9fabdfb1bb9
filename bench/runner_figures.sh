#!/bin/sh
# Figures of the convoy mission played by the headless runner: load time cold
# (a fresh user cache) and warm (the cache of the run before), the peak RSS,
# and the simulated seconds per real second at compressions 1, 32, 256 and
# 2048 with the level the world reached.
#
#   bench/runner_figures.sh [build folder] [scenario]
set -eu

build=${1:-build}
scenario=${2:-ConvoyBiscay}
runner="$build/tools/runscenario/runscenario"
# On one core, as the load-time goal is set.
one=""
if command -v taskset >/dev/null 2>&1; then
    one="taskset -c 0"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

figure() {
    sed -n "s/^$1 //p" "$2"
}

echo "load (seconds, one core), three times each:"
for i in 1 2 3; do
    $one "$runner" --limit 1 "$scenario" "$work/load$i" >"$work/cold$i.txt"
    $one "$runner" --limit 1 "$scenario" "$work/load$i" >"$work/warm$i.txt"
    printf '  cold %s  warm %s\n' "$(figure 'load seconds' "$work/cold$i.txt")" \
        "$(figure 'load seconds' "$work/warm$i.txt")"
done

printf '%-12s %10s %16s %12s %12s %10s\n' compression limit 'mission seconds' reached 'sim s/real s' 'peak RSS'
for pair in 1:120 32:1800 256:7200 2048:43200; do
    level=${pair%%:*}
    limit=${pair#*:}
    out="$work/speed$level.txt"
    "$runner" --seed 7 --compression "$level" --limit "$limit" "$scenario" "$work/speed$level" >"$out"
    reached=$(sed -n 's/^compression requested [0-9]* reached //p' "$out")
    printf '%-12s %10s %16s %12s %12s %10s\n' "$level" "$limit" "$(figure 'mission seconds' "$out")" \
        "$reached" "$(figure 'simulated seconds per real second' "$out")" "$(figure 'peak RSS' "$out")"
done
