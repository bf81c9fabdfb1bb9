#!/bin/sh
# The three samples of the front end's sound screen, made with sox and
# espeak-ng into the staged game's Sim/SFX folders (where the sim's own
# sounds live): a depth charge going off, a sonar ping, and the chief
# engineer's report in German through a voice pipe.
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
# The ping with its ringing tail.
sox -n -r 22050 -c 1 -b 16 "$work/ping.wav" synth 0.25 sine 1450 fade q 0.01 0.25 0.2
sox "$work/ping.wav" "$fx/sonarping_L.wav" pad 0 1.5 reverb 60 50 100 echo 0.8 0.7 400 0.25 norm -3
# "Boot ist klar zum Tauchen!" spoken, then narrowed like a voice pipe.
espeak-ng -v de -s 150 -p 35 -w "$work/chief.wav" "Boot ist klar zum Tauchen, Herr Kaleun!"
sox "$work/chief.wav" -r 22050 -c 1 -b 16 "$voice/Chief032.wav" sinc 350-3200 overdrive 4 norm -3
rm -rf "$work"
