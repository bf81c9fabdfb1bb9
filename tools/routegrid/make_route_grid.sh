#!/usr/bin/env bash
# Regenerates the route planner's Atlantic grid, data/Common/Maps/atlantic.dat,
# from the terrain tiles beside it. Needs a built tree
# (build/tools/routegrid/routegrid).
#
#   tools/routegrid/make_route_grid.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
"$build/tools/routegrid/routegrid" "$root/data/Common/Maps" "$root/data/Common/Maps/atlantic.dat"
