#!/usr/bin/env bash
# Cuts and scales camera-like test photos from the real photographs of Debian's wallpaper
# packages (apt-get install mate-backgrounds plasma-workspace-wallpapers), for the picture
# benchmarks only:
#   bench/make_bench_photos.sh COUNT WIDTHxHEIGHT FOLDER
# Each photo is a wallpaper scaled to cover WIDTHxHEIGHT and cut to it at one of seven places,
# with a little sensor
# grain and saved as a baseline JPEG of quality 92, as a camera writes it.
set -euo pipefail
count=$1 size=$2 folder=$3
mkdir -p "$folder"
mapfile -t sources < <(find /usr/share/backgrounds/mate /usr/share/wallpapers \
  \( -name '*.jpg' -o -name '*.png' \) -size +200k 2>/dev/null | sort)
if [ ${#sources[@]} -eq 0 ]; then
  echo "no wallpapers: apt-get install mate-backgrounds plasma-workspace-wallpapers" >&2
  exit 1
fi
make_one() {
  local i=$1 source=$2 size=$3 folder=$4
  # Cuts at different places of the picture: left, centre, right, and so on.
  local gravity=(West Center East NorthWest SouthEast North South)
  convert "$source[0]" -resize "$size^" -gravity "${gravity[$((i % 7))]}" -extent "$size" \
    -attenuate 0.3 +noise Gaussian -interlace None -sampling-factor 2x2 -quality 92 \
    "$folder/photo$(printf %03d "$i").jpg"
}
export -f make_one
for ((i = 0; i < count; i++)); do
  echo "$i ${sources[$((i % ${#sources[@]}))]}"
done | xargs -P "$(nproc)" -n 2 bash -c 'make_one "$0" "$1" '"$size $folder"
