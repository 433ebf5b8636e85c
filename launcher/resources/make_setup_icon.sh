#!/usr/bin/env bash
# Writes setup_icon.bmp, the 32 x 32 icon of the start-up dialog (pointer 1000):
# a blue diskette with a white label and a dark shutter on a grey ground, as
# a plain 24-bit BMP (rows bottom-up, each 96 bytes, no padding needed).
set -euo pipefail
out=${1:-$(dirname "$0")/setup_icon.bmp}
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
{
  printf 'BM'; le32 3126; le32 0; le32 54
  le32 40; le32 32; le32 32; le16 1; le16 24; le32 0; le32 3072; le32 2835; le32 2835; le32 0; le32 0
  for ((y = 0; y < 32; y++)); do
    row=""
    for ((x = 0; x < 32; x++)); do
      px='\xc0\xc0\xc0'                                  # grey ground (B G R)
      if ((x >= 3 && x <= 28 && y >= 3 && y <= 28)); then
        px='\xa0\x40\x10'                                # diskette body
        if ((x >= 8 && x <= 23 && y >= 4 && y <= 15)); then px='\xff\xff\xff'; fi   # label
        if ((x >= 11 && x <= 20 && y >= 21 && y <= 28)); then px='\x60\x60\x60'; fi # shutter
        if ((x >= 16 && x <= 18 && y >= 23 && y <= 26)); then px='\xa0\x40\x10'; fi # shutter slot
      fi
      row+=$px
    done
    printf "$row"
  done
} >"$out"
