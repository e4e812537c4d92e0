#!/bin/sh
# Renders the artwork PNGs from their SVG sources (ImageMagick).
#   writing_hand_left.png: the pen is hidden where the hand's area covers it.
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
part() {  # part <svg> <group id> <out>: one group of the drawing alone
  sed -e "/<g id=\"$2\"/,/<\/g>/!{/<g id=/,/<\/g>/d}" "$1" > "$tmp/part.svg"
  convert -background none "$tmp/part.svg" "$3"
}
part "$here/writing_hand_left.svg" hand-area "$tmp/area.png"
part "$here/writing_hand_left.svg" pen "$tmp/pen.png"
part "$here/writing_hand_left.svg" hand "$tmp/hand.png"
convert "$tmp/pen.png" "$tmp/area.png" -compose DstOut -composite "$tmp/pen-visible.png"
convert "$tmp/hand.png" "$tmp/pen-visible.png" -compose Over -composite \
  -define png:color-type=6 "$here/../../icons/writing_hand_left.png"
convert -background none "$here/onboarding-login-front-v1.svg" -define png:color-type=6 \
  "$here/../onboarding-login-front-v1.png"
for mark in google apple; do
  convert -background none "$here/account-$mark.svg" -define png:color-type=6 "$here/../account-$mark.png"
done
convert "$here/default_profile_avatar.svg" -quality 90 "$here/../default_profile_avatar.jpg"
