#!/usr/bin/env bash
# Screenshot of the setup window under Wine, with its title bar (a Wine virtual desktop):
#   scripts/shoot-window.sh OUT.png [--russian] [--ppi 120]
# Builds nothing: run scripts/build.sh first. The shipped 32-bit setup unless ZARVO_WINE_BITS=64.
# The prefix's OEM code page and resolution are put back afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:?usage: $0 OUT.png [--russian] [--ppi N]}")
shift
codepage=437
ppi=96
while [ $# -gt 0 ]; do
  case "$1" in
    --russian) codepage=866 ;;
    --ppi) ppi=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
export ZARVO_WINE_BITS=${ZARVO_WINE_BITS:-32}
source "$root/scripts/wine-env"
"$root/scripts/wine-session" start
export DISPLAY=:$zarvo_display_number
wine=$zarvo_wine
setup=$root/build/win$ZARVO_WINE_BITS/app/ZarvoFRE.exe
setting() { "$wine" reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null 2>&1 </dev/null; }
restore() {
  setting 'HKLM\SYSTEM\CurrentControlSet\Control\Nls\CodePage' OEMCP REG_SZ 437
  setting 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD 96
}
trap restore EXIT
setting 'HKLM\SYSTEM\CurrentControlSet\Control\Nls\CodePage' OEMCP REG_SZ "$codepage"
setting 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD "$ppi"
cd /tmp
"$wine" explorer /desktop=zarvo-shot,800x480 "$setup" >/dev/null 2>&1 </dev/null &
starter_pid=$!
cd "$root"
window=$(timeout 30 xdotool search --sync --name "Zarvo LITE" | head -n 1)
sleep 2
desktop=$(xdotool search --name "zarvo-shot" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$desktop")"
tmp=$(mktemp --suffix=.png)
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$tmp"
# The setup window with its frame: the bounding box of what is not the desktop's colour.
convert "$tmp" -bordercolor "$(convert "$tmp" -format '%[pixel:p{0,0}]' info:)" -border 1 -trim +repage "$out"
rm -f "$tmp"
# End what was started here, by id: the setup first (Alt+F4 closes it as a user would; it holds
# the lock file until it ends), then the virtual desktop, which outlives it.
setup_pid=$(xdotool getwindowpid "$window" 2>/dev/null || true)
desktop_pid=$(xdotool getwindowpid "$desktop" 2>/dev/null || true)
xdotool key --window "$window" alt+F4 2>/dev/null || true
for _ in $(seq 50); do
  [ -n "$setup_pid" ] && kill -0 "$setup_pid" 2>/dev/null || break
  sleep 0.2
done
for pid in $setup_pid $desktop_pid $starter_pid; do kill "$pid" 2>/dev/null || true; done
echo "$out"
