#!/usr/bin/env bash
# Our shipped 32-bit setup against NSIS setups of the same product, all 32-bit, under the same
# 32-bit Wine and prefix, taking turns:
#   bench/peer/run.sh [--rounds N] [--products "tiny mixed real"]
# Products: tiny (the bundled sample), mixed (1,200 files, 240 MB, a third that does not compress)
# and real (the 64-bit Windows DLLs and exes of Wine itself), each with the program the links open.
# Cases: a fresh install into an empty folder, and an update over an identical install. Ours is
# timed from process start to its closing note (Enter is pressed once its window is ready); NSIS
# (zlib, not solid) silent from start to exit, and showing its progress page from start to its
# finished page (closing a window costs Wine two seconds without a window manager, so neither is
# timed to its exit then). Ours unattended ("/update FOLDER /silent") is timed from start to exit,
# as NSIS silent is. Every setup makes the same two links. Our install run is also timed without its
# window, on the same payload, against its window's run from Enter to the note. After every run the
# installed tree is compared with the product byte for byte and the two links must be there.
# Prints min and median of the rounds and the ratios. Installs nsis if missing; builds only what it
# needs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
rounds=5
products="tiny mixed real"
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --products) products=$2; shift 2 ;;
    *) echo "usage: $0 [--rounds N] [--products \"tiny mixed real\"]" >&2; exit 2 ;;
  esac
done

if ! command -v makensis >/dev/null; then
  echo "installing nsis"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nsis >/dev/null
fi
scripts/install-deps.sh
cmake --preset native >/dev/null && cmake --build --preset native --target zarvo-pack zarvo-peer-product >/dev/null
cmake --preset win32 >/dev/null && cmake --build --preset win32 --target zarvo-peer-driver >/dev/null

export ZARVO_WINE_BITS=32
source scripts/wine-env
trap 'scripts/wine-session stop' EXIT
scripts/wine-session start
export DISPLAY=:$zarvo_display_number
work=$root/build/peer
mkdir -p "$work"
driver=$root/build/win32/bench/zarvo-peer-driver.exe
windows() { echo "Z:${1//\//\\}"; }

# The product's files, our setup of them and the NSIS setup of them.
prepare() {
  local name=$1 dir=$work/$1
  rm -rf "$dir" && mkdir -p "$dir/product"
  case "$name" in
    tiny) cp -r resources/sample/files/. "$dir/product/" ;;
    mixed) build/native/bench/zarvo-peer-product "$dir/product" --files 1200 --size 240 ;;
    real) cp /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.dll /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.exe "$dir/product/" ;;
    *) echo "unknown product $name" >&2; exit 2 ;;
  esac
  # The program our links open: without it our setup lists them as not made.
  cp resources/sample/files/ZarvoF.exe "$dir/product/"
  # Every file once, plain lines, in a stable order.
  (cd "$dir/product" && find . -type f -printf '%P\n' | LC_ALL=C sort | sed 's|/|\\|g' |
    while IFS= read -r path; do printf '%s||#|peer file\r\n' "$path"; done) >"$dir/list.txt"
  scripts/make-setup.sh --manifest "$dir/list.txt" --root "$dir/product" -o "$dir/ours.exe" >"$dir/make-setup.log"
  # The same script twice: silent, and showing only its progress page.
  local shown
  for shown in no yes; do
    {
      echo 'Unicode true'
      echo 'SetCompressor zlib'
      echo 'RequestExecutionLevel user'
      echo 'Name "Peer"'
      if [ "$shown" = yes ]; then
        echo "OutFile \"$dir/nsis-window.exe\""
        echo 'Page instfiles'
      else
        echo "OutFile \"$dir/nsis.exe\""
        echo 'SilentInstall silent'
      fi
      cat <<NSI
InstallDir "C:\\peer-nsis"
Section
  SetOutPath "\$INSTDIR"
  File /r "$dir/product/*"
  CreateShortCut "\$DESKTOP\\Peer.lnk" "\$INSTDIR\\ZarvoF.exe"
  CreateShortCut "\$SMPROGRAMS\\Peer.lnk" "\$INSTDIR\\ZarvoF.exe"
SectionEnd
NSI
    } >"$dir/peer-$shown.nsi"
    makensis -V1 "$dir/peer-$shown.nsi" >"$dir/makensis-$shown.log"
  done
  printf '%-6s %6d files %8.1f MB   ours.exe %10d bytes   nsis.exe %10d bytes\n' "$name" \
    "$(find "$dir/product" -type f | wc -l)" "$(du -sb "$dir/product" | awk '{print $1 / 1048576}')" \
    "$(stat -c %s "$dir/ours.exe")" "$(stat -c %s "$dir/nsis.exe")"
}

user_folder=$WINEPREFIX/drive_c/users/$(id -un)
link_folders=("$user_folder/Desktop" "$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")

# One run: appends the time to the case's file, checks the tree and that both links were made.
run() {
  local setup=$1 name=$2 case=$3 folder=$WINEPREFIX/drive_c/peer-$1-$2
  [ "$case" = fresh ] && rm -rf "$folder"
  local out exe=$setup link="Zarvo Lite.lnk" links
  case "$setup" in bare|plain|silent) exe=ours ;; esac
  case "$setup" in nsis*) link=Peer.lnk ;; esac
  for links in "${link_folders[@]}"; do rm -f "$links/$link"; done
  # Every setup starts with its file in the page cache: the runs time the setups, not the disk.
  cat "$work/$name/$exe.exe" >/dev/null
  out=$("$zarvo_root/scripts/wine-run" "$driver" "$setup" "$(windows "$work/$name/$exe.exe")" "C:\\peer-$setup-$name")
  case "$out" in
    failed*|"") echo "$setup $name $case: ${out:-no output}" >&2; exit 1 ;;
  esac
  if ! diff -r -q "$work/$name/product" "$folder" >"$work/$name/diff.txt"; then
    echo "$setup $name $case: the installed tree differs from the product:" >&2
    head "$work/$name/diff.txt" >&2
    exit 1
  fi
  # The plain loop makes no links.
  [ "$setup" = plain ] || for links in "${link_folders[@]}"; do
    [ -s "$links/$link" ] || { echo "$setup $name $case: no link $links/$link" >&2; exit 1; }
  done
  local total ready enter
  read -r total ready enter <<<"$out"
  echo "$total" >>"$work/$name/$setup-$case.ms"
  if [ "$setup" = ours ]; then
    echo "$ready" >>"$work/$name/$setup-$case-ready.ms"
    echo "$enter" >>"$work/$name/$setup-$case-enter.ms"
  fi
  return 0
}

echo "== preparing the products and the setups =="
for name in $products; do prepare "$name"; rm -f "$work/$name"/*.ms; done

echo "== $rounds rounds, the setups taking turns =="
for round in $(seq "$rounds"); do
  for name in $products; do
    if [ $((round % 2)) = 1 ]; then order="ours silent nsis nsis-window"; else order="nsis-window nsis silent ours"; fi
    # Our install run without its window, on the same payload: what the window adds; before our
    # window's run in one round, after it in the next.
    # And the same entries inflated and written by a plain loop, the baseline of the file work.
    [ $((round % 2)) = 0 ] && run bare "$name" fresh && run plain "$name" fresh
    for setup in $order; do run "$setup" "$name" fresh; done
    [ $((round % 2)) = 1 ] && run bare "$name" fresh && run plain "$name" fresh
    for setup in $order; do run "$setup" "$name" update; done
  done
  echo "round $round of $rounds done"
done

stat_line() {  # min and median of a file of numbers
  sort -n "$1" | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2; printf "%.0f %.0f", v[1], m}'
}
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
echo
echo "ms, min/median of the rounds; ours/NSIS as min/min and median/median"
printf '%-6s %-7s %13s %13s %13s %13s %13s\n' product case ours "NSIS silent" "NSIS window" "ours/silent" "ours/window"
for name in $products; do
  for case in fresh update; do
    read -r omin omed <<<"$(stat_line "$work/$name/ours-$case.ms")"
    read -r smin smed <<<"$(stat_line "$work/$name/nsis-$case.ms")"
    read -r wmin wmed <<<"$(stat_line "$work/$name/nsis-window-$case.ms")"
    printf '%-6s %-7s %13s %13s %13s %13s %13s\n' "$name" "$case" "$omin/$omed" "$smin/$smed" "$wmin/$wmed" \
      "$(ratio "$omin" "$smin")/$(ratio "$omed" "$smed")" "$(ratio "$omin" "$wmin")/$(ratio "$omed" "$wmed")"
  done
done
echo
echo "unattended: ours \"/update FOLDER /silent\" against NSIS silent, start to exit (ms, min/median)"
for name in $products; do
  for case in fresh update; do
    read -r omin omed <<<"$(stat_line "$work/$name/silent-$case.ms")"
    read -r smin smed <<<"$(stat_line "$work/$name/nsis-$case.ms")"
    printf '  %-6s %-7s ours %s/%s, NSIS %s/%s: %s/%s\n' "$name" "$case" "$omin" "$omed" "$smin" "$smed" \
      "$(ratio "$omin" "$smin")" "$(ratio "$omed" "$smed")"
  done
done
echo
echo "ours in its window, from Enter to the closing note, against the same run without a window"
echo "(the payload read from the same exe; ms, min/median):"
for name in $products; do
  read -r wmin wmed <<<"$(stat_line "$work/$name/ours-fresh-enter.ms")"
  read -r bmin bmed <<<"$(stat_line "$work/$name/bare-fresh.ms")"
  printf '  %-6s fresh: window %s/%s, without %s/%s, window/without %.2f/%.2f\n' "$name" "$wmin" "$wmed" "$bmin" "$bmed" \
    "$(awk "BEGIN {print $wmin / $bmin}")" "$(awk "BEGIN {print $wmed / $bmed}")"
  echo "  $name update: window $(stat_line "$work/$name/ours-update-enter.ms" | tr ' ' /)"
done
echo
echo "ours in its window, from Enter to the closing note, against inflating the same entries with zlib"
echo "and writing them with a plain loop (ms, min/median):"
for name in $products; do
  read -r wmin wmed <<<"$(stat_line "$work/$name/ours-fresh-enter.ms")"
  read -r pmin pmed <<<"$(stat_line "$work/$name/plain-fresh.ms")"
  read -r umin umed <<<"$(stat_line "$work/$name/ours-update-enter.ms")"
  printf '  %-6s fresh %s/%s, plain %s/%s: %.2f/%.2f; an update over an identical install %s/%s\n' "$name" \
    "$wmin" "$wmed" "$pmin" "$pmed" "$(awk "BEGIN {print $wmin / $pmin}")" "$(awk "BEGIN {print $wmed / $pmed}")" \
    "$umin" "$umed"
done
echo
echo "ours from process start to its window ready for Enter (ms, min/median):"
for name in $products; do
  echo "  $name: fresh $(stat_line "$work/$name/ours-fresh-ready.ms" | tr ' ' /), update $(stat_line "$work/$name/ours-update-ready.ms" | tr ' ' /)"
done
