#!/usr/bin/env bash
# Writes varnok.ico: one 32x32 image, 32 bits per pixel, drawn here (a light "V" on
# a dark blue rounded square). Run from anywhere; the icon lands beside this script.
set -euo pipefail
out="$(dirname "${BASH_SOURCE[0]}")/varnok.ico"

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

pixel() { # x y (y from the top) -> B G R A
    local x=$1 y=$2
    # Rounded square: transparent in the four corners.
    local dx=$((x < 4 ? 4 - x : (x > 27 ? x - 27 : 0)))
    local dy=$((y < 4 ? 4 - y : (y > 27 ? y - 27 : 0)))
    if [ $((dx * dx + dy * dy)) -gt 16 ]; then
        printf '\x00\x00\x00\x00'
        return
    fi
    # The V: two strokes from the top corners to the bottom middle.
    local l=$((x * 2 - 6 - (y * 10) / 11)) r=$((58 - x * 2 - (y * 10) / 11))
    if [ "$y" -ge 6 ] && [ "$y" -le 26 ] && { { [ "$l" -ge -2 ] && [ "$l" -le 3 ]; } ||
        { [ "$r" -ge -2 ] && [ "$r" -le 3 ]; }; }; then
        printf '\xf0\xe8\xd8\xff'
    else
        printf '\x70\x30\x18\xff'
    fi
}

{
    le16 0; le16 1; le16 1                 # ICONDIR: reserved, type icon, one image
    printf '\x20\x20\x00\x00'              # 32x32, no palette
    le16 1; le16 32                        # planes, bits per pixel
    le32 $((40 + 32 * 32 * 4 + 32 * 4))    # image size
    le32 22                                # image offset
    le32 40; le32 32; le32 64; le16 1; le16 32; le32 0; le32 $((32 * 32 * 4 + 32 * 4))
    le32 0; le32 0; le32 0; le32 0         # BITMAPINFOHEADER (height counts the mask)
    for ((y = 31; y >= 0; y--)); do        # rows bottom-up
        for ((x = 0; x < 32; x++)); do pixel $x $y; done
    done
    for ((i = 0; i < 32 * 4; i++)); do printf '\x00'; done # AND mask: alpha decides
} >"$out"
