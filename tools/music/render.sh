#!/bin/sh
# Renders every <name>.abc of this folder into <out>/<name>.wav: abc2midi,
# fluidsynth with the FluidR3_GM sound font, then sox to 22050 Hz 16-bit
# stereo, the tune repeated until it lasts a minute at least. Rendered pieces
# are kept in <cache> under the hash of their source, so only changed tunes
# are rendered again.
#   render.sh <this folder> <out folder> <cache folder>
set -e
src=$1
out=$2
cache=$3
font=/usr/share/sounds/sf2/FluidR3_GM.sf2
mkdir -p "$out" "$cache"
for abc in "$src"/*.abc; do
  name=$(basename "$abc" .abc)
  hash=$(cat "$abc" "$0" | sha256sum | cut -c1-16)
  cached="$cache/$name-$hash.wav"
  if [ ! -f "$cached" ]; then
    work=$(mktemp -d)
    abc2midi "$abc" -o "$work/$name.mid" > "$work/abc2midi.log" 2>&1
    fluidsynth -ni -g 0.6 -r 44100 -F "$work/raw.wav" "$font" "$work/$name.mid" > "$work/fluidsynth.log" 2>&1
    sox "$work/raw.wav" -r 22050 -b 16 -c 2 "$work/once.wav" silence 1 0.01 0.1% reverse silence 1 0.01 0.1% reverse
    seconds=$(soxi -D "$work/once.wav")
    times=$(awk -v s="$seconds" 'BEGIN { n = int(70 / s); if (n < 0) n = 0; print n }')
    sox "$work/once.wav" "$work/$name.wav" repeat "$times"
    mv "$work/$name.wav" "$cached"
    rm -rf "$work"
  fi
  cp "$cached" "$out/$name.wav"
done
