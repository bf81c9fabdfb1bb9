#!/bin/sh
# The samples of the front end's sound screen that the sim's own sounds do
# not have (its sonar ping, sonarping_L, comes with them), made with sox and
# espeak-ng into the staged game's Sim/SFX folders: a depth charge going off
# and the chief engineer's report in German through a voice pipe.
#   render.sh <game folder>
set -e
game=$1
fx="$game/Sim/SFX/fx"
voice="$game/Sim/SFX/German"
mkdir -p "$fx" "$voice"
work=$(mktemp -d)
# A deep thud and the rumble of the water column falling back.
sox -n -r 22050 -c 1 -b 16 "$work/thud.wav" synth 2.5 brownnoise lowpass 180 fade q 0.005 2.5 2.2 gain -3
sox -n -r 22050 -c 1 -b 16 "$work/boom.wav" synth 0.6 sine 48:28 fade q 0.002 0.6 0.5
sox -m "$work/thud.wav" "$work/boom.wav" "$fx/ExplDC.wav" norm -2
# "Boot ist klar zum Tauchen!" spoken, then narrowed like a voice pipe.
espeak-ng -v de -s 150 -p 35 -w "$work/chief.wav" "Boot ist klar zum Tauchen, Herr Kaleun!"
sox "$work/chief.wav" -r 22050 -c 1 -b 16 "$voice/Chief032.wav" sinc 350-3200 overdrive 4 norm -3
rm -rf "$work"
