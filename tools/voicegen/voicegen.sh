#!/bin/bash
# Speaks the crew's lines of phrases.tsv with espeak-ng into <out>/German and
# <out>/English as <Speaker><nnn>.wav (Cap, First, Second, Chief, Eng), each
# speaker with a voice of his own, band-passed and given a short metal echo
# like a voice pipe; 22050 Hz mono 16-bit. Spoken lines are kept in the cache
# folder under a name made from their text and voice, and copied from there.
#   voicegen.sh <phrases.tsv> <out folder> <cache folder>
set -euo pipefail
table=$1
out=$2
cache=$3
mkdir -p "$out/German" "$out/English" "$cache"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# speaker: file prefix, espeak variant, pitch, words per minute
voice() {
  case $1 in
    38) echo "Cap m3 38 150" ;;
    39) echo "First m1 50 160" ;;
    40) echo "Second m2 62 172" ;;
    41) echo "Chief m7 32 155" ;;
    42) echo "Eng m4 45 178" ;;
    *) return 1 ;;
  esac
}

speak() { # language-folder espeak-language speaker phrase text
  local folder=$1 lang=$2 speaker=$3 phrase=$4 text=$5
  local prefix variant pitch speed
  read -r prefix variant pitch speed < <(voice "$speaker")
  local name
  name=$(printf '%s%03d' "$prefix" "$phrase")
  local key
  key=$(printf '%s|%s|%s|%s|%s|1' "$lang" "$variant" "$pitch" "$speed" "$text" | md5sum | cut -c1-16)
  local cached="$cache/$name-$key.wav"
  if [ ! -s "$cached" ]; then
    espeak-ng -v "$lang+$variant" -p "$pitch" -s "$speed" -w "$work/raw.wav" -- "$text"
    sox "$work/raw.wav" -r 22050 -c 1 -b 16 "$work/pipe.wav" \
      highpass 350 lowpass 2800 overdrive 4 echo 0.8 0.6 9 0.3 gain -n -3
    mv "$work/pipe.wav" "$cached"
  fi
  cp "$cached" "$out/$folder/$name.wav"
}

while IFS=$'\t' read -r speaker phrase german english; do
  case $speaker in '#'* | '') continue ;; esac
  speak German de "$speaker" "$phrase" "$german"
  speak English en-gb "$speaker" "$phrase" "$english"
done < "$table"
