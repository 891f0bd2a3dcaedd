#!/bin/sh
# Renders the skin: src/<id>.svg -> png/<id>.png at the exact pixel size of each
# resource, and png2x/<id>.png at twice that size for screens with a scale factor
# of 2, then checks every PNG with ImageMagick's identify.
# Needs: rsvg-convert (librsvg2-bin), identify (imagemagick),
#        fonts "WenQuanYi Zen Hei" (fonts-wqy-zenhei) and "DejaVu Serif" (fonts-dejavu-core).
set -eu

cd "$(dirname "$0")"
mkdir -p png png2x

# id  width  height
SIZES='
132 355 169
134 75 44
135 75 44
136 75 25
137 11 33
138 20 60
140 65 44
142 136 198
143 800 500
144 39 47
145 818 47
146 40 60
147 48 29
148 64 64
149 1185 749
150 75 25
151 75 25
152 26 45
154 65 44
155 75 44
156 60 42
157 75 25
158 128 16
159 75 22
160 75 22
'

for tool in rsvg-convert identify; do
    command -v "$tool" >/dev/null 2>&1 || { echo "render.sh: missing tool: $tool" >&2; exit 1; }
done
fc-list 2>/dev/null | grep -qi "WenQuanYi Zen Hei" ||
    echo "render.sh: WARNING: font 'WenQuanYi Zen Hei' not found; Chinese labels will use a fallback" >&2

fail=0
echo "$SIZES" | while read -r id w h; do
    [ -n "$id" ] || continue
    svg="src/$id.svg"
    png="png/$id.png"
    [ -f "$svg" ] || { echo "MISSING $svg" >&2; exit 1; }
    grep -q "width=\"$w\" height=\"$h\"" "$svg" ||
        { echo "MISMATCH $svg: root width/height are not $w x $h" >&2; exit 1; }
    rsvg-convert -w "$w" -h "$h" -f png -o "$png" "$svg"
    got=$(identify -format '%w x %h' "$png")
    if [ "$got" != "$w x $h" ]; then
        echo "MISMATCH $png: got $got, want $w x $h" >&2
        exit 1
    fi
    echo "ok  $png  $got"
    png2x="png2x/$id.png"
    rsvg-convert -w $((w * 2)) -h $((h * 2)) -f png -o "$png2x" "$svg"
    got=$(identify -format '%w x %h' "$png2x")
    if [ "$got" != "$((w * 2)) x $((h * 2))" ]; then
        echo "MISMATCH $png2x: got $got, want $((w * 2)) x $((h * 2))" >&2
        exit 1
    fi
    echo "ok  $png2x  $got"
done || fail=1

if [ "$fail" -ne 0 ]; then
    echo "render.sh: FAILED" >&2
    exit 1
fi
echo "render.sh: all $(echo "$SIZES" | grep -c .) images rendered and checked"
