#!/bin/bash
# Alarm.wav: half a second of a 1 kHz square tone, 8 kHz mono 8-bit PCM.
set -e
out=$1
samples=4000
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
{
  printf 'RIFF'; le32 $((36 + samples)); printf 'WAVEfmt '
  le32 16; printf '\x01\x00\x01\x00'; le32 8000; le32 8000; printf '\x01\x00\x08\x00'
  printf 'data'; le32 $samples
  # Four samples high, four low: 1 kHz at 8 kHz.
  period=$(printf '\xc0\xc0\xc0\xc0\x40\x40\x40\x40')
  for ((i = 0; i < samples / 8; i++)); do printf '%s' "$period"; done
} > "$out.tmp"
mv "$out.tmp" "$out"
