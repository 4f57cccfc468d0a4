#!/usr/bin/env bash
# Renders resources/artwork/quietlight.svg into the PNG and ICO that the
# build embeds. Run this after editing the SVG and keep both outputs in git;
# the build itself never needs an SVG renderer.
#
#   quietlight.png  64x64 RGBA (colour type 6), stripped of metadata so that
#                   re-rendering gives byte-identical output.
#   quietlight.ico  one 64x64 image, 32 bpp BMP-style DIB with alpha.
#   hicolor/NxN/quietlight.png
#                   the desktop icon at the theme's usual sizes (16 to 256),
#                   installed with the SVG into the hicolor icon theme.
#   update-offer.ico  one 32x32 image of update-offer.svg (the update offer's
#                   picture), in the same ICO layout.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
art="$repo_root/resources/artwork"
svg="$art/quietlight.svg"
png="$art/quietlight.png"
ico="$art/quietlight.ico"

# The real ImageMagick binary; a plain "convert" on PATH may not be it.
im=""
for c in /usr/bin/convert-im6.q16 /usr/bin/convert; do
    if [[ -x "$c" ]]; then im="$c"; break; fi
done
[[ -n "$im" ]] || { echo "render-artwork: ImageMagick not found" >&2; exit 1; }
command -v rsvg-convert >/dev/null || { echo "render-artwork: rsvg-convert not found" >&2; exit 1; }
command -v python3 >/dev/null || { echo "render-artwork: python3 not found" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

rsvg-convert -w 64 -h 64 -f png -o "$tmp/raw.png" "$svg"

"$im" "$tmp/raw.png" -strip \
    -define png:exclude-chunks=date,time \
    -define png:compression-level=9 \
    "PNG32:$png"

# Write the ICO by hand so the layout is exactly what we want: a single
# BITMAPINFOHEADER + bottom-up BGRA rows + 1-bit AND mask, never PNG inside.
cat > "$tmp/write_ico.py" <<'PY'
import struct, sys

W = H = int(sys.argv[2])
rgba = sys.stdin.buffer.read()
if len(rgba) != W * H * 4:
    sys.exit(f"render-artwork: expected {W*H*4} bytes of RGBA, got {len(rgba)}")

xor = bytearray()
for y in range(H - 1, -1, -1):          # DIB rows run bottom-up
    row = rgba[y * W * 4:(y + 1) * W * 4]
    for x in range(W):
        r, g, b, a = row[x * 4:x * 4 + 4]
        xor += bytes((b, g, r, a))

mask_stride = ((W + 31) // 32) * 4      # 1 bpp rows padded to 32 bits
mask = bytearray()
for y in range(H - 1, -1, -1):
    bits = bytearray(mask_stride)
    for x in range(W):
        if rgba[(y * W + x) * 4 + 3] == 0:   # fully transparent -> masked
            bits[x // 8] |= 0x80 >> (x % 8)
    mask += bits

# biHeight counts both the colour rows and the mask rows.
header = struct.pack("<IiiHHIIiiII", 40, W, H * 2, 1, 32, 0,
                     len(xor) + len(mask), 0, 0, 0, 0)
image = header + xor + mask

icondir = struct.pack("<HHH", 0, 1, 1)
entry = struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(image), 6 + 16)
with open(sys.argv[1], "wb") as f:
    f.write(icondir + entry + image)
PY
"$im" "$png" -depth 8 rgba:- | python3 "$tmp/write_ico.py" "$ico" 64

for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$art/hicolor/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" -f png -o "$tmp/icon.png" "$svg"
    "$im" "$tmp/icon.png" -strip \
        -define png:exclude-chunks=date,time \
        -define png:compression-level=9 \
        "PNG32:$art/hicolor/${size}x${size}/quietlight.png"
done

offer_svg="$art/update-offer.svg"
offer_ico="$art/update-offer.ico"
rsvg-convert -w 32 -h 32 -f png -o "$tmp/offer.png" "$offer_svg"
"$im" "$tmp/offer.png" -depth 8 rgba:- | python3 "$tmp/write_ico.py" "$offer_ico" 32

echo "render-artwork: wrote $png ($(stat -c %s "$png") bytes), $ico ($(stat -c %s "$ico") bytes)," \
     "$offer_ico ($(stat -c %s "$offer_ico") bytes)"
