#!/usr/bin/env bash
# Renders the program's artwork from the SVG sources beside this script into resources/:
#   "Logo main PNG.png"          256 x 256 emblem with a transparent background
#   "OMBRIQ_New_Home_Logo.png"   300 x 145 home logo on white (the size the dashboard shows, so
#                                it is shown unscaled)
#   "ombriq icon.ico"            the emblem at 16, 24, 32, 48, 64, 128 and 256 px
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert (tools/install-deps.sh --dev).
# The generated files are committed, so building the program needs neither tool.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$here/../../resources"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rsvg-convert -w 256 -h 256 "$here/emblem.svg" -o "$out/Logo main PNG.png"
# The home logo embeds the emblem by relative path; render it from this folder.
(cd "$here" && rsvg-convert -w 300 -h 145 home_logo.svg -o "$out/OMBRIQ_New_Home_Logo.png")

sizes=(16 24 32 48 64 128 256)
frames=()
for size in "${sizes[@]}"; do
  rsvg-convert -w "$size" -h "$size" "$here/emblem.svg" -o "$work/icon-$size.png"
  frames+=("$work/icon-$size.png")
done
convert "${frames[@]}" "$out/ombriq icon.ico"
# Strip time stamps and tool versions so that a rerun gives the same bytes.
for png in "$out/Logo main PNG.png" "$out/OMBRIQ_New_Home_Logo.png"; do
  convert "$png" -strip -define png:exclude-chunks=date,time "$png"
done
echo "artwork written to $(cd "$out" && pwd)"
