#!/bin/bash
# Synthesises every effect of the sim's sound table with sox into one folder:
# 22050 Hz mono 16-bit WAVE files named as the table names them. Loops are
# cross-faded end into start, so they join without a click. Made files are
# kept in the cache folder and copied from there on later builds.
#   make_sounds.sh <out folder> <cache folder>
set -euo pipefail
out=$1
cache=$2
mkdir -p "$out" "$cache"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fmt=(-r 22050 -c 1 -b 16)
version=1

# one-shot: name seconds sox-synth-and-effects...
shot() {
  local name=$1 secs=$2; shift 2
  local dst="$cache/$name-v$version.wav"
  if [ ! -s "$dst" ]; then
    sox -n "${fmt[@]}" "$work/$name.wav" synth "$secs" "$@"
    mv "$work/$name.wav" "$dst"
  fi
  cp "$dst" "$out/$name.wav"
}

# loop: name seconds sox-synth-and-effects...; made half a second longer,
# then the extra half second is cross-faded over the start.
loop() {
  local name=$1 secs=$2; shift 2
  local dst="$cache/$name-v$version.wav"
  if [ ! -s "$dst" ]; then
    local x=0.5 total
    total=$(awk "BEGIN { print $secs + $x }")
    sox -n "${fmt[@]}" "$work/src.wav" synth "$total" "$@"
    sox "$work/src.wav" "$work/head.wav" trim 0 "$x" fade t "$x"
    sox "$work/src.wav" "$work/tail.wav" trim "$secs" "$x" fade t 0 "$x" "$x"
    sox "$work/src.wav" "$work/body.wav" trim "$x" "$(awk "BEGIN { print $secs - $x }")"
    sox -m -v 1 "$work/head.wav" -v 1 "$work/tail.wav" "$work/seam.wav"
    sox "$work/seam.wav" "$work/body.wav" "$work/$name.wav"
    mv "$work/$name.wav" "$dst"
  fi
  cp "$dst" "$out/$name.wav"
}

# Guns, impacts and explosions.
shot gun_deck_01_L 1.6 brownnoise vol 0.9 fade q 0.005 1.6 1.5 lowpass 900 overdrive 10 gain -3
shot multi_antiair_guns_L 1.2 brownnoise tremolo 12 90 lowpass 1500 overdrive 8 gain -4 fade 0.01 1.2 0.3
shot boat_gun_40mm_L 1.0 brownnoise lowpass 1200 fade q 0.004 1.0 0.9 overdrive 8 gain -3
shot torp_fire_L 1.5 pinknoise lowpass 700 fade q 0.05 1.5 1.3 gain -2
shot boat_small_impact_L 0.8 brownnoise lowpass 1800 fade q 0.002 0.8 0.7 gain -2
shot boat_impact_L 1.4 brownnoise lowpass 600 fade q 0.002 1.4 1.3 overdrive 6 gain -2
shot explo_bomb_01_L 3.0 brownnoise lowpass 300 fade q 0.003 3.0 2.8 overdrive 12 gain -3
shot explo_torp_impact_L 3.5 brownnoise lowpass 250 fade q 0.003 3.5 3.3 overdrive 14 gain -3
shot explo_dc_close_L 3.0 brownnoise lowpass 200 fade q 0.002 3.0 2.9 overdrive 16 reverb 40 gain -3
shot explo_splash_L 1.5 whitenoise highpass 500 lowpass 4000 fade q 0.01 1.5 1.4 gain -8
shot damage_collision_L 1.5 brownnoise lowpass 400 fade q 0.002 1.5 1.4 overdrive 10 gain -2
shot boat_breakup_L 4.0 brownnoise lowpass 350 tremolo 3 60 fade q 0.2 4.0 2.5 overdrive 8 gain -3
shot aground 2.5 brownnoise lowpass 250 tremolo 18 70 fade q 0.05 2.5 1.5 gain -2
shot damage_impact_01_L 1.0 brownnoise lowpass 500 fade q 0.002 1.0 0.9 overdrive 6 gain -2
shot damage_crush_L 3.0 sine 55-40 brownnoise lowpass 300 tremolo 6 80 fade q 0.3 3.0 1.0 gain -3
# Hull creaks: a slow falling groan.
shot damage_creak_01_L 1.8 sawtooth 95-70 lowpass 600 tremolo 9 60 fade q 0.2 1.8 0.6 gain -10
shot damage_creak_02_L 2.2 sawtooth 120-80 lowpass 500 tremolo 7 70 fade q 0.3 2.2 0.8 gain -10
shot damage_creak_03_L 1.5 sawtooth 80-60 lowpass 450 tremolo 11 60 fade q 0.2 1.5 0.5 gain -10
shot damage_creakrandom_01_L 1.2 sawtooth 140-110 lowpass 700 tremolo 13 60 fade q 0.1 1.2 0.5 gain -12
shot damage_creakrandom_02_L 1.6 sawtooth 70-95 lowpass 500 tremolo 8 70 fade q 0.2 1.6 0.6 gain -12
shot damage_gen_01_L 1.2 brownnoise lowpass 800 fade q 0.01 1.2 1.0 gain -4
shot damage_gen_02_L 1.6 pinknoise lowpass 1200 tremolo 20 50 fade q 0.01 1.6 1.2 gain -6
shot damage_gen_03_L 2.0 brownnoise lowpass 500 tremolo 5 40 fade q 0.05 2.0 1.5 gain -4
# Boat noises.
shot sub_ballast_01_L 3.0 pinknoise highpass 200 lowpass 3000 tremolo 15 30 fade q 0.2 3.0 1.5 gain -6
shot sub_ballast_02_L 3.0 whitenoise highpass 400 lowpass 5000 fade q 0.1 3.0 2.0 gain -9
shot sub_dive_crash_L 2.0 square 660 tremolo 4 100 fade 0.01 2.0 0.1 gain -14
shot sonarping_L 2.0 sine 1500 fade q 0.005 2.0 1.9 reverb 60 gain -6
# Loops.
loop sea_calm_L 6 pinknoise lowpass 1200 tremolo 0.5 30 gain -10
loop sea_medium_L 6 pinknoise lowpass 1600 tremolo 0.5 50 gain -7
loop sea_heavy_L 6 brownnoise lowpass 1200 tremolo 0.5 70 gain -3
loop sea_underwater_L 6 brownnoise lowpass 250 gain -6
loop sub_inter_ambient_L 6 brownnoise lowpass 180 gain -10
loop station_soundroom_ambient_L 6 pinknoise bandpass 1200 400 gain -16
loop torp_loop_L 4 brownnoise lowpass 400 tremolo 25 40 gain -6
loop sub_electric_int_L 4 sine 200 sine 400 tremolo 10 20 lowpass 1200 gain -14
loop sub_diesel_int_L 4 brownnoise lowpass 300 tremolo 12.5 80 gain -4
loop sub_electric_ext_L 4 sine 300 pinknoise lowpass 900 tremolo 8 30 gain -10
loop sub_diesel_ext_L 4 brownnoise lowpass 350 tremolo 10 70 gain -5
loop boat_screws_merch_L 4 brownnoise lowpass 250 tremolo 3 80 gain -4
loop boat_screws_war_L 4 brownnoise lowpass 450 tremolo 6 70 gain -5
loop torp_screws_L 4 pinknoise bandpass 2500 800 tremolo 40 40 gain -8
loop KV_SFX_01 4 pinknoise lowpass 600 gain -12
loop sub_periscope_L 2 sine 120 brownnoise lowpass 400 tremolo 30 30 gain -12
loop damage_fire_L 4 whitenoise lowpass 2500 tremolo 7 60 gain -10
loop damage_flood_L 4 pinknoise highpass 150 lowpass 2500 tremolo 2 40 gain -6
loop aircraft_fighter_L 4 sawtooth 110 brownnoise lowpass 1200 tremolo 22 30 gain -8
loop gun_slow_20mm_L 2 brownnoise lowpass 1500 tremolo 4 100 overdrive 6 gain -5
loop gun_fast_20mm_L 2 brownnoise lowpass 1500 tremolo 8 100 overdrive 6 gain -5
loop gun_fast_37mm_L 2 brownnoise lowpass 1000 tremolo 5 100 overdrive 8 gain -4
