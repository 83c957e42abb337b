#!/bin/sh
# The native build writes the demo's SVG pictures and its own pictures of them into a folder;
# the Windows test draws the same files under wine and compares.
#   svg_pictures_win32.sh <wine-run> <svg_pictures_win32_tests.exe> <native svg_render_dump>
set -eu
wine_run=$1 test_exe=$2 dump=$3
[ -x "$dump" ] || { echo "SKIPPED: $dump is missing: build the native build first"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
"$dump" "$work/pictures"
# A Unix path as wine sees it (drive Z: is the root).
ORVANTA_SVG_PICTURES="Z:$work/pictures" "$wine_run" "$test_exe"
