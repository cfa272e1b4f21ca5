#!/usr/bin/env bash
# Makes the shipped 32-bit setup for a vendor's product: packs and verifies the payload, builds
# ZarvoFRE.exe with it in a private build folder, signs and verifies it when given a certificate,
# and only then puts it at the output path in one rename.
#   scripts/make-setup.sh --manifest FILE --root DIR -o SETUP.exe [--version A.B.C.D]
#       [--company NAME] [--sign-pfx FILE --sign-password-file FILE] [--timestamp-url URL]
# Exit status: 0 made, 1 bad input (one line on standard error), 2 usage. On any failure no new
# file is left at SETUP.exe and an earlier one stays as it was.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
me=make-setup.sh

usage() {
  cat <<'EOF'
usage: scripts/make-setup.sh --manifest FILE --root DIR -o SETUP.exe [--version A.B.C.D]
           [--company NAME] [--sign-pfx FILE --sign-password-file FILE] [--timestamp-url URL]
EOF
}
usage_error() {
  echo "$me: $*" >&2
  usage >&2
  exit 2
}
fail() {
  echo "$me: $*" >&2
  exit 1
}

declare -A option=()
given() { [ -n "${option[$1]+given}" ]; }
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --manifest | --root | -o | --version | --company | --sign-pfx | --sign-password-file | --timestamp-url)
      [ $# -ge 2 ] || usage_error "$1 needs a value"
      ! given "$1" || usage_error "$1 given twice"
      option[$1]=$2
      shift 2 ;;
    *) usage_error "unknown argument $1" ;;
  esac
done
for required in --manifest --root -o; do
  given "$required" || usage_error "$required is required"
done
signing=
if given --sign-pfx || given --sign-password-file; then
  given --sign-pfx && given --sign-password-file ||
    usage_error "--sign-pfx and --sign-password-file go together"
  signing=yes
fi
! given --timestamp-url || [ -n "$signing" ] || usage_error "--timestamp-url needs --sign-pfx"

manifest=${option[--manifest]}
product=${option[--root]}
output=${option[-o]}
pfx=${option[--sign-pfx]:-}
password_file=${option[--sign-password-file]:-}
timestamp_url=${option[--timestamp-url]:-}

# Bad input: checked before anything is built.
readable_file() {  # what path
  [ -e "$2" ] || fail "$1 not found: $2"
  [ -f "$2" ] || fail "$1 is not a file: $2"
  [ -r "$2" ] || fail "$1 cannot be read: $2"
}
readable_file "manifest" "$manifest"
[ -d "$product" ] || fail "product folder not found: $product"
output_folder=$(dirname -- "$output")
[ -d "$output_folder" ] || fail "the output's folder does not exist: $output_folder"
[ ! -d "$output" ] || fail "the output is a folder: $output"
[ -w "$output_folder" ] || fail "cannot write into the output's folder: $output_folder"
cmake_settings=()
if given --version; then
  version=${option[--version]}
  [[ "$version" =~ ^([0-9]{1,5})\.([0-9]{1,5})\.([0-9]{1,5})\.([0-9]{1,5})$ ]] ||
    fail "--version must be four numbers such as 1.2.0.0, not '$version'"
  numbers=()
  for part in "${BASH_REMATCH[@]:1}"; do
    [ $((10#$part)) -le 65535 ] || fail "--version: $part does not fit in 16 bits (0-65535)"
    numbers+=($((10#$part)))
  done
  # Without leading zeros, which a resource script would read as octal.
  version=$(IFS=.; echo "${numbers[*]}")
  cmake_settings+=("-DZARVO_VERSION=$version")
fi
if given --company; then
  company=${option[--company]}
  [ -n "$company" ] || fail "--company needs a name"
  # The resource script holds it on one line, as UTF-8.
  [[ ! "$company" =~ [[:cntrl:]] ]] || fail "--company holds a control character (a line break?)"
  printf '%s' "$company" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 || fail "--company is not UTF-8 text"
  cmake_settings+=("-DZARVO_COMPANY=$company")
fi
if [ -n "$signing" ]; then
  readable_file "certificate file" "$pfx"
  readable_file "password file" "$password_file"
  if [ -n "$timestamp_url" ] && [[ ! "$timestamp_url" =~ ^https?:// ]]; then
    fail "--timestamp-url must be an http:// or https:// address, not '$timestamp_url'"
  fi
fi
tools=(cmake ninja c++ i686-w64-mingw32-g++-posix i686-w64-mingw32-gcc-posix i686-w64-mingw32-windres iconv)
[ -z "$signing" ] || tools+=(osslsigncode openssl)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/install-deps.sh as root"
done

absolute() { echo "$(cd "$(dirname -- "$1")" && pwd)/$(basename -- "$1")"; }
manifest=$(absolute "$manifest")
product=$(cd "$product" && pwd)
output=$(absolute "$output")
output_folder=$(dirname -- "$output")
[ -z "$signing" ] || { pfx=$(absolute "$pfx"); password_file=$(absolute "$password_file"); }

work=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-setup.XXXXXX")
staged=
cleanup() {
  rm -rf -- "$work"
  [ -z "$staged" ] || rm -f -- "$staged"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
log=$work/build.log

# A failing build is no bad input: the end of its log goes with the message.
build_failed() {
  tail -n 40 "$log" >&2
  fail "$1 failed (the end of its log is above)"
}

# osslsigncode reads the password from the file itself. Its messages go to either stream, by
# version, and end with a bare "Failed".
sign() {  # unsigned signed [timestamp-url]
  local arguments=(sign -pkcs12 "$pfx" -readpass "$password_file" -h sha256 -n "Zarvo LITE setup")
  [ -z "${3:-}" ] || arguments+=(-ts "$3")
  local report=$work/sign.log reason
  osslsigncode "${arguments[@]}" -in "$1" -out "$2" >"$report" 2>&1 && return
  grep -q "Wrong password" "$report" &&
    fail "wrong password for the certificate $pfx (read from $password_file)"
  grep -q "Failed to extract PKCS#12 data" "$report" && fail "not a PKCS#12 certificate file: $pfx"
  reason=$(grep -m 1 -v -e '^Failed$' -e '^$' "$report" || echo "osslsigncode gave no reason")
  grep -q "timestamping failed" "$report" && fail "the timestamp server $3 did not answer: $reason"
  fail "signing failed: $reason"
}

# The chain is verified against this machine's trusted roots, else against the certificates the
# signature carries (a vendor's own authority); a signature that fails both stops the run.
verify_signature() {  # signed -> sets trust and signer
  local report=$work/verify.log
  trust="a root this machine trusts"
  if ! osslsigncode verify -in "$1" >"$report" 2>&1; then
    trust="the certificate file's own root, which this machine does not trust"
    osslsigncode extract-signature -pem -in "$1" -out "$work/signature.pem" >>"$log" 2>&1 &&
      openssl pkcs7 -in "$work/signature.pem" -print_certs -out "$work/chain.pem" >>"$log" 2>&1 &&
      osslsigncode verify -CAfile "$work/chain.pem" -in "$1" >"$report" 2>&1 ||
      fail "the signed setup does not verify: $(grep -m 1 -i 'error\|fail' "$report" || echo "no reason given")"
  fi
  signer=$(grep -m 1 'Subject:' "$report" | sed 's/^[[:space:]]*Subject:[[:space:]]*//')
}

# A wrong password, an unusable certificate or a timestamp server that does not answer shows on
# a tiny program in seconds, before the build.
if [ -n "$signing" ]; then
  printf 'int main(void) { return 0; }\n' >"$work/trial.c"
  i686-w64-mingw32-gcc-posix -o "$work/trial.exe" "$work/trial.c" >>"$log" 2>&1 ||
    build_failed "compiling the trial program"
  sign "$work/trial.exe" "$work/trial-signed.exe" "$timestamp_url"
fi

build=$work/build
payload=$work/payload.bin
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DZARVO_BUILD_TESTS=OFF -DZARVO_PAYLOAD="$payload" \
  "${cmake_settings[@]}" >>"$log" 2>&1 || build_failed "configuring the build"
cmake --build "$build" --target host_tools >>"$log" 2>&1 || build_failed "building the packer"
packer=$build/host-tools/tools/zarvo-pack

# The packer's own checks; its warnings pass through, its refusal is the one line.
packer_refused() {  # what
  local reason
  reason=$(grep -v '^zarvo-pack: warning:' "$work/pack.err" | grep -m 1 . || echo "no reason given")
  fail "$1: ${reason#zarvo-pack: }"
}
"$packer" build --manifest "$manifest" --root "$product" -o "$payload" 2>"$work/pack.err" ||
  packer_refused "cannot pack $manifest"
cat "$work/pack.err" >&2
"$packer" verify "$payload" >"$work/verify.out" 2>"$work/pack.err" ||
  packer_refused "the packed payload does not verify"
entries=$(sed -n 's/^ok \([0-9]*\) entries$/\1/p' "$work/verify.out")
content_bytes=$("$packer" list "$payload" | awk -F '\t' '{ sum += $2 } END { print sum + 0 }')
payload_bytes=$(stat -c %s "$payload")

cmake --build "$build" --target ZarvoFRE >>"$log" 2>&1 || build_failed "building the setup"
setup=$build/app/ZarvoFRE.exe
if [ -n "$signing" ]; then
  sign "$setup" "$work/ZarvoFRE-signed.exe" "$timestamp_url"
  setup=$work/ZarvoFRE-signed.exe
  verify_signature "$setup"
fi

# Beside the output first, so that the last step is a rename within one file system.
staged=$(mktemp "$output_folder/.$(basename -- "$output").XXXXXX" 2>/dev/null) ||
  fail "cannot write into the output's folder: $output_folder"
cp -- "$setup" "$staged" 2>/dev/null || fail "cannot write $staged (is the disk full?)"
chmod "$(printf '%o' $((0666 & ~0$(umask))))" "$staged"
mv -f -- "$staged" "$output" 2>/dev/null || fail "cannot replace $output"
staged=

echo "setup: $output"
echo "size: $(stat -c %s "$output") bytes"
echo "entries: $entries"
awk -v content="$content_bytes" -v packed="$payload_bytes" 'BEGIN {
  ratio = (content > 0) ? 100 * packed / content : 100
  printf "compression: %d bytes of files in a payload of %d bytes (%.1f%% of their size)\n",
    content, packed, ratio }'
if [ -n "$signing" ]; then
  echo "signed by: $signer"
  echo "signature: verified; its chain ends at $trust"
  [ -n "$timestamp_url" ] && echo "timestamp: $timestamp_url" || echo "timestamp: none"
fi
