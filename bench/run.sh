#!/usr/bin/env bash
# One command for the install benchmark table, on the shipped 32-bit build under Wine (WoW64):
# the whole install against inflate + plain write (1,200 files, 240 MB), 4,000 against 40,000
# small files (install, plain writer, selection pass, lookups), one entry of 1.6 GB with the peak
# memory, the opening of a payload of 100,000 entries, the packer's build and plan at 4,000 and
# 40,000 lines (native), and the setup's size.
#   bench/run.sh      (the table on standard output; every run's own report in build/bench-32.log)
# ZARVO_DISPLAY chooses the virtual screen of the 32-bit session (default :78).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
log=$root/build/bench-32.log
mkdir -p "$root/build"
: >"$log"

cd "$root"
cmake --preset win32 >/dev/null && cmake --build --preset win32 --target ZarvoFRE zarvo-install-bench >>"$log"
cmake --preset native >/dev/null && cmake --build --preset native --target zarvo-pack >>"$log"

# The 32-bit Wine session (its own prefix and screen; see scripts/wine-env).
export ZARVO_WINE_BITS=32
"$root/scripts/wine-session" start
source "$root/scripts/wine-env"
export DISPLAY=:$zarvo_display_number
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The bench's summary line of one run; its whole output goes to the log. Wine's console ends
# lines with CR LF.
run() {
  local out=$work/out
  "$root/scripts/wine-run32" "$root/build/win32/bench/zarvo-install-bench.exe" "$@" >"$out" 2>&1 || {
    cat "$out" >>"$log"; echo "bench failed: $*" >&2; exit 1; }
  tr -d '\r' <"$out" >>"$log"
  tr -d '\r' <"$out" | grep '^summary' | tail -1
}
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<" $1"; }

echo "1,200 files / 240 MB..." >&2
large=$(run --files 1200 --size 240 --rounds 3 --no-replace)
echo "4,000 small files..." >&2
small=$(run --files 4000 --size 8 --rounds 3 --quick)
echo "40,000 small files..." >&2
many=$(run --files 40000 --size 80 --rounds 1 --quick)
echo "a directory of 100,000 entries..." >&2
directory=$(run --directory 100000 --rounds 3)
echo "one entry of 1.6 GB through the install run..." >&2
big=$(run --big 1600)

# The shipped setup itself, made by the release command with a product of one 1.6 GB file (zero
# bytes; a sparse file here), installs it with Enter on the virtual screen; its peak memory is the
# process's high-water mark of resident memory as the system counts it, Wine's own part included.
setup_big_entry() {
  local dir=$work/big size=$((1600 << 20))
  mkdir -p "$dir/product"
  truncate -s "$size" "$dir/product/big.bin"
  printf 'big.bin||#|one large file\r\n' >"$dir/list.txt"
  "$root/scripts/make-setup.sh" --manifest "$dir/list.txt" --root "$dir/product" -o "$dir/ZarvoFRE.exe" >>"$log" 2>&1 ||
    { echo "make-setup.sh failed" >&2; exit 1; }
  rm -f "$dir/product/big.bin"
  local folder=$WINEPREFIX/drive_c/zarvo-big-entry
  rm -rf "$folder"
  "$zarvo_wine" "$dir/ZarvoFRE.exe" /update 'C:\zarvo-big-entry\' >"$work/setup.out" 2>&1 </dev/null &
  local pid=$! window peak=0 now
  window=$(timeout 60 xdotool search --sync --name "Zarvo LITE" 2>/dev/null | head -n 1) || true
  [ -n "$window" ] || { echo "no setup window" >&2; kill "$pid"; exit 1; }
  local started
  started=$(date +%s.%N)
  xdotool windowfocus --sync "$window" key Return 2>/dev/null || xdotool key --window "$window" Return
  # The file reaches its size only once it is whole; Enter then closes the finished window.
  for _ in $(seq 1200); do
    [ "$(stat -c %s "$folder/big.bin" 2>/dev/null || echo 0)" = "$size" ] && break
    sleep 0.25
  done
  local seconds
  seconds=$(echo "$(date +%s.%N) - $started" | bc)
  for _ in $(seq 60); do
    now=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ "${now:-0}" -gt "$peak" ] && peak=$now
    kill -0 "$pid" 2>/dev/null || break
    xdotool key --window "$window" Return 2>/dev/null || true
    sleep 1
  done
  kill -0 "$pid" 2>/dev/null && { echo "the setup did not end" >&2; kill "$pid"; exit 1; }
  [ -f "$folder/big.bin" ] && [ "$(stat -c %s "$folder/big.bin")" = "$size" ] ||
    { echo "the setup did not install the large file" >&2; exit 1; }
  rm -rf "$folder"
  echo "exe=$(stat -c %s "$dir/ZarvoFRE.exe") peak_kb=$peak seconds=$(printf '%.1f' "$seconds")"
}
echo "one entry of 1.6 GB through the shipped setup..." >&2
setup_big=$(setup_big_entry)

# The packer, natively: build and plan of a product of N empty-ish files.
packer() {
  local n=$1 dir=$work/product-$1
  python3 - "$dir" "$n" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
os.makedirs(d)
with open(os.path.join(d, "list.txt"), "w", newline="") as m:
    for i in range(n):
        sub = "f%03d" % (i % 500)
        os.makedirs(os.path.join(d, "p", sub), exist_ok=True)
        open(os.path.join(d, "p", sub, "file%d.txt" % i), "w").write("x%d" % i)
        m.write("%s\\file%d.txt||#|\r\n" % (sub, i))
PY
  mkdir -p "$dir/install"
  local t0 t1 t2
  t0=$(date +%s.%N)
  "$root/build/native/tools/zarvo-pack" build --manifest "$dir/list.txt" --root "$dir/p" -o "$dir/payload.bin"
  t1=$(date +%s.%N)
  "$root/build/native/tools/zarvo-pack" plan "$dir/payload.bin" --dir "$dir/install" >/dev/null
  t2=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN { printf "%.3f %.3f\n", b - a, c - b }'
}
echo "packer at 4,000 and 40,000 lines..." >&2
read -r build4 plan4 < <(packer 4000)
read -r build40 plan40 < <(packer 40000)

size=$(stat -c %s "$root/build/win32/app/ZarvoFRE.exe")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cat <<TABLE

| Measure (32-bit build under Wine, one run) | Figure | Target |
|---|---|---|
| Install of 1,200 files / 240 MB vs inflate + plain write | $(field "$large" over_inflate_plain)x ($(field "$large" install) s vs $(field "$large" inflate_plain) s) | at most 1.15x |
| Install of 4,000 small files vs plain writer | $(field "$small" over_plain)x ($(field "$small" install) s vs $(field "$small" plain) s) | |
| Install of 40,000 small files vs plain writer | $(field "$many" over_plain)x ($(field "$many" install) s vs $(field "$many" plain) s) | at most 1.5x |
| Install, 40,000 vs 4,000 files | $(ratio "$(field "$many" install)" "$(field "$small" install)")x | at most 15x |
| Plain writer, 40,000 vs 4,000 files | $(ratio "$(field "$many" plain)" "$(field "$small" plain)")x | |
| Selection pass into an empty folder, 40,000 vs 4,000 | $(ratio "$(field "$many" select_empty)" "$(field "$small" select_empty)")x ($(field "$many" select_empty) s vs $(field "$small" select_empty) s) | at most 15x |
| Selection pass over the installed folder, 40,000 vs 4,000 | $(ratio "$(field "$many" select_full)" "$(field "$small" select_full)")x ($(field "$many" select_full) s vs $(field "$small" select_full) s) | at most 15x |
| Entry lookups of every file, 40,000 vs 4,000 | $(ratio "$(field "$many" lookup)" "$(field "$small" lookup)")x ($(field "$many" lookup) s vs $(field "$small" lookup) s) | at most 15x |
| zarvo-pack build, 40,000 vs 4,000 lines (native) | $(ratio "$build40" "$build4")x ($build40 s vs $build4 s) | at most 15x |
| zarvo-pack plan, 40,000 vs 4,000 lines (native) | $(ratio "$plan40" "$plan4")x ($plan40 s vs $plan4 s) | at most 15x |
| Opening a payload of 100,000 entries: directory walk / walk + name index | $(field "$directory" walk) s / $(field "$directory" opening) s | well under 1 s |
| 100,000 lookups through the index | $(field "$directory" lookups) s | |
| One 1.6 GB entry, the shipped setup (Enter on its window): peak resident memory | $(( $(field "$setup_big" peak_kb) / 1024 )) MB, about $(field "$setup_big" seconds) s | under 200 MB |
| One 1.6 GB entry, the install run in the bench: peak working set / peak commit | $(field "$big" peak_working_set_mb) MB / $(field "$big" peak_commit_mb) MB, $(field "$big" seconds) s to install | under 200 MB |
| ZarvoFRE.exe (32-bit, sample product) | $size bytes | at most 400 KB |
TABLE
echo "full output: $log" >&2
