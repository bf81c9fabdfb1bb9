#!/usr/bin/env bash
# Regenerates the terrain tiles of the bundled mission area, the Western
# Approaches and the Bay of Biscay, into data/Common/Maps/.
#
# Land and sea come from GSHHG (full resolution) through GMT's grdlandmask;
# depths and heights from ETOPO5 (NOAA, public domain, as packaged in Debian's
# ferret-datasets). Needs: apt-get install gmt gmt-gshhg-high ferret-datasets
# and a built tree (build/tools/terraingen/terraingen).
#
#   tools/terraingen/make_terrain_tiles.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Fine tiles (120 cells a degree): 42-58 N, 26-2 W. Coarse tiles (48 a
# degree): the 5-degree tiles around them, 40-60 N, 30 W-0.
gmt grdlandmask -R-26/-2/42/58 -I30s -r -Df -N0/1/0/1/0 -G"$work/fine.nc"
gmt grd2xyz "$work/fine.nc" -ZTLc > "$work/fine.bin"
gmt grdlandmask -R-30/0/40/60 -I75s -r -Df -N0/1/0/1/0 -G"$work/coarse.nc"
gmt grd2xyz "$work/coarse.nc" -ZTLc > "$work/coarse.bin"
# ETOPO5 rows from 90 N down, 4320 columns from 0 E; its longitudes are
# index / 12 (the file's own increment is slightly off).
gmt grd2xyz "/usr/share/ferret-vis/data/etopo5.cdf?ROSE" -ZTLf > "$work/etopo5.bin"

mkdir -p "$root/data/Common/Maps"
"$build/tools/terraingen/terraingen" "$work" "$root/data/Common/Maps"
