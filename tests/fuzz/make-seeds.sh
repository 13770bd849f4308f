#!/usr/bin/env bash
# Writes the seed inputs of the fuzz runs: small RIFF/WAVE files and MP2 streams (plain and
# behind a Kub header), made here with sox and twolame; a framed block-compressed log text
# (kept beside this script) and a plain one.
#   make-seeds.sh <folder>
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out/riff" "$out/mpeg" "$out/ucl" "$out/riff-run" "$out/mpeg-run" "$out/ucl-run"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -n -r 8000 -c 1 -b 8 "$out/riff/mono8.wav" synth 0.01 sine 440
sox -n -r 44100 -c 2 -b 16 --comment "Seed" "$out/riff/stereo16.wav" synth 0.005 sine 440
sox -n -r 22050 -c 1 -e ima-adpcm "$out/riff/adpcm.wav" synth 0.02 sine 440
sox -n -r 48000 -c 2 -b 16 "$tmp/t.wav" synth 0.05 sine 440
twolame --quiet -b 128 "$tmp/t.wav" "$out/mpeg/plain.mp2"
sox -n -r 48000 -c 1 -b 16 "$tmp/m.wav" synth 0.05 sine 440
twolame --quiet -b 64 -m m "$tmp/m.wav" "$out/mpeg/mono.mp2"
# A version 1.2 Kub header (256 bytes) in front of the stream.
{ printf 'Digital Audio Data File Version 1.2'; head -c 221 /dev/zero; cat "$out/mpeg/plain.mp2"; } > "$out/mpeg/kub12.kub"
cp "$(dirname "$0")/seeds/ucl-log.bin" "$out/ucl/"
printf 'D1400 LW Load window\r\nC1401 0000100001 Title\r\n' > "$out/ucl/text.txt"
