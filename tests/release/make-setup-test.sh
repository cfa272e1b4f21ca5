#!/usr/bin/env bash
# scripts/make-setup.sh end to end. Three full builds of the 32-bit setup serve every case:
#   plain    the sample product with a version and a company name that a resource script must
#            escape, unsigned, written over an earlier file at the output path
#   signed   the same inputs signed with a throwaway certificate, in another build folder and
#            31 hours later by the clock: without its signature it must be the plain exe
#   touched  the same inputs but for one product file's time: it must differ
# setup_reader reads each exe under Wine through the setup's own payload code. Usage errors and
# bad input stop before any build; only the refused manifest needs the packer built first.
# Arguments: SOURCE_DIR READER PACKER WINE_RUN WORK
set -euo pipefail
source_dir=$1 reader=$2 packer=$3 wine_run=$4 work=$5
make_setup=$source_dir/scripts/make-setup.sh
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
started=$SECONDS

failures=0
pass() { echo "ok: $1"; }
problem() { echo "FAILED: $1"; failures=$((failures + 1)); }
expect() {  # what, then a command that must succeed
  local what=$1
  shift
  if "$@"; then pass "$what"; else problem "$what"; fi
}
expect_equal() {  # what actual expected
  if [ "$2" = "$3" ]; then pass "$1"; else problem "$1: got [$2], expected [$3]"; fi
}
same_file() { cmp -s -- "$1" "$2"; }
different_file() { ! cmp -s -- "$1" "$2"; }
fails() { ! "$@"; }
stop() { echo "FAILED: $1"; exit 1; }

rm -rf "$work"
mkdir -p "$work/tmp" "$work/out"
out=$work/out

# The sample with its files' times, and the payloads the packer itself makes of it.
product=$work/product
manifest=$work/list.txt
cp -a "$source_dir/resources/sample/files" "$product"
cp -a "$source_dir/resources/sample/list.txt" "$manifest"
"$packer" build --manifest "$manifest" --root "$product" -o "$work/expected.bin"
cp -a "$product" "$work/product-touched"
touch -d '2024-03-01 12:34:56' "$work/product-touched/docs/en/readme.txt"
"$packer" build --manifest "$manifest" --root "$work/product-touched" -o "$work/expected-touched.bin"
# A leading zero is decimal, as the vendor meant it; a resource script would read it as octal.
given_version=2.3.4.010
version=2.3.4.10
company='Vendor "Q" \ & Söhne — Кириллица; $HOME %s \'

# A throwaway authority and a code-signing certificate it issued, in a PKCS#12 file.
cert=$work/cert
mkdir -p "$cert"
printf 'correct horse battery\n' >"$cert/password.txt"
printf 'wrong horse\n' >"$cert/wrong.txt"
(
  cd "$cert"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 \
    -subj "/CN=Zarvo Test Root" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign"
  openssl req -newkey rsa:2048 -nodes -keyout vendor.key -out vendor.csr -subj "/CN=Zarvo Test Vendor"
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >vendor.ext
  openssl x509 -req -in vendor.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
    -extfile vendor.ext -out vendor.pem
  openssl pkcs12 -export -inkey vendor.key -in vendor.pem -certfile ca.pem \
    -passout file:password.txt -out vendor.pfx
) >"$work/openssl.log" 2>&1 || { cat "$work/openssl.log"; stop "making the test certificate"; }
pfx=$cert/vendor.pfx
password=$cert/password.txt

# make-setup.sh with a private TMPDIR, under the command in `wrapper` if any.
wrapper=()
run() {
  local status=0
  TMPDIR=$work/tmp "${wrapper[@]}" "$make_setup" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
  echo "$status"
}
# Nothing left behind: no build folder, no staged file beside the output.
expect_clean() {  # what
  expect "$1: no temporary folder left" [ -z "$(ls -A "$work/tmp")" ]
  expect "$1: no staged file left beside the output" [ -z "$(find "$out" -name '.*' -print -quit)" ]
}
winpath() { printf 'Z:%s' "${1//\//\\}"; }
# setup_reader under Wine: the payload into $2.bin, the report into $2.txt.
read_setup() {  # exe name
  "$wine_run" "$reader" "$(winpath "$1")" "$(winpath "$work/$2.bin")" "$(winpath "$work/$2.txt")" \
    >"$work/$2.log" 2>&1 || { cat "$work/$2.log"; stop "setup_reader on $1"; }
}
# Where the payload file lies in the exe, byte for byte; -1 unless exactly once.
payload_offset() {  # exe payload
  perl -e 'local $/; open my $e, "<:raw", $ARGV[0] or die; my $exe = <$e>;
    open my $p, "<:raw", $ARGV[1] or die; my $payload = <$p>;
    my $at = index($exe, $payload); print index($exe, $payload, $at + 1) < 0 ? $at : -1' "$1" "$2"
}
# The throwaway root alone is trusted.
verifies() { osslsigncode verify -CAfile "$cert/ca.pem" -in "$1" >"$work/verify.log" 2>&1; }

echo "== usage errors: status 2"
printf 'earlier setup\n' >"$out/setup.exe"
cp "$out/setup.exe" "$work/earlier.exe"
usage_cases=(
  ''
  '--manifest "$manifest" --root "$product"'
  '--manifest "$manifest" --root "$product" -o'
  '--manifest "$manifest" --manifest "$manifest" --root "$product" -o "$out/setup.exe"'
  '--manifest "$manifest" --root "$product" -o "$out/setup.exe" --colour red'
  '--manifest "$manifest" --root "$product" -o "$out/setup.exe" extra'
  '--manifest "$manifest" --root "$product" -o "$out/setup.exe" --sign-pfx "$pfx"'
  '--manifest "$manifest" --root "$product" -o "$out/setup.exe" --sign-password-file "$password"'
  '--manifest "$manifest" --root "$product" -o "$out/setup.exe" --timestamp-url http://127.0.0.1:9/'
)
for arguments in "${usage_cases[@]}"; do
  eval "set -- $arguments"
  status=$(run "$@")
  expect_equal "[$arguments] status" "$status" 2
  expect "[$arguments] names the problem, then the usage" \
    grep -q "^make-setup.sh: " <(head -n 1 "$work/stderr")
  expect "[$arguments] prints the usage" grep -q "^usage: scripts/make-setup.sh --manifest FILE" "$work/stderr"
  expect "[$arguments] earlier exe kept" same_file "$out/setup.exe" "$work/earlier.exe"
done
expect_clean "usage errors"

echo "== bad input: status 1, one line, the earlier exe kept"
printf 'x' >"$work/not-a-folder"
bad_cases=(
  'manifest not found: |--manifest "$work/missing.txt" --root "$product" -o "$out/setup.exe"'
  'manifest is not a file: |--manifest "$product" --root "$product" -o "$out/setup.exe"'
  'product folder not found: |--manifest "$manifest" --root "$work/not-a-folder" -o "$out/setup.exe"'
  "the output's folder does not exist: |--manifest \"\$manifest\" --root \"\$product\" -o \"\$work/missing/setup.exe\""
  'the output is a folder: |--manifest "$manifest" --root "$product" -o "$out"'
  'must be four numbers|--manifest "$manifest" --root "$product" -o "$out/setup.exe" --version 1.2.3'
  'does not fit in 16 bits|--manifest "$manifest" --root "$product" -o "$out/setup.exe" --version 1.65536.0.0'
  'control character|--manifest "$manifest" --root "$product" -o "$out/setup.exe" --company $'"'"'Two\nLines'"'"
  'not UTF-8|--manifest "$manifest" --root "$product" -o "$out/setup.exe" --company $'"'"'Caf\xe9'"'"
  'certificate file not found: |--manifest "$manifest" --root "$product" -o "$out/setup.exe" --sign-pfx "$cert/missing.pfx" --sign-password-file "$password"'
  'wrong password for the certificate|--manifest "$manifest" --root "$product" -o "$out/setup.exe" --sign-pfx "$pfx" --sign-password-file "$cert/wrong.txt"'
  'not a PKCS#12 certificate file|--manifest "$manifest" --root "$product" -o "$out/setup.exe" --sign-pfx "$cert/ca.pem" --sign-password-file "$password"'
  'timestamp server|--manifest "$manifest" --root "$product" -o "$out/setup.exe" --sign-pfx "$pfx" --sign-password-file "$password" --timestamp-url http://127.0.0.1:9/'
)
for case in "${bad_cases[@]}"; do
  message=${case%%|*}
  arguments=${case#*|}
  eval "set -- $arguments"
  status=$(run "$@")
  expect_equal "[$message] status" "$status" 1
  expect_equal "[$message] lines on stderr" "$(wc -l <"$work/stderr")" 1
  expect "[$message] the line says why: $(cat "$work/stderr")" grep -qF -- "$message" "$work/stderr"
  expect "[$message] nothing on stdout" [ ! -s "$work/stdout" ]
  expect "[$message] earlier exe kept" same_file "$out/setup.exe" "$work/earlier.exe"
done
expect_clean "bad input"

echo "== plain: the sample, a version and a company"
build_started=$SECONDS
status=$(run --manifest "$manifest" --root "$product" -o "$out/setup.exe" --version "$given_version" \
  --company "$company")
echo "plain build: $((SECONDS - build_started)) s"
[ "$status" = 0 ] || { cat "$work/stderr"; stop "plain build: status $status"; }
plain=$out/plain.exe
cp "$out/setup.exe" "$plain"
expect "plain: the earlier file was replaced" different_file "$plain" "$work/earlier.exe"
expect "plain: nothing on stderr" [ ! -s "$work/stderr" ]
expect "plain: a 32-bit Windows program" \
  grep -q "file format pei-i386" <(i686-w64-mingw32-objdump -f "$plain")
entries=$("$packer" verify "$work/expected.bin" | sed -n 's/^ok \([0-9]*\) entries$/\1/p')
content=$("$packer" list "$work/expected.bin" | awk -F '\t' '{ sum += $2 } END { print sum }')
expect_equal "plain: what it prints" "$(sed 's/ (.*//' "$work/stdout")" "setup: $out/setup.exe
size: $(stat -c %s "$plain") bytes
entries: $entries
compression: $content bytes of files in a payload of $(stat -c %s "$work/expected.bin") bytes"
expect_clean "plain"

read_setup "$plain" plain
expect "plain: the payload read under Wine is the packer's own, byte for byte" \
  same_file "$work/plain.bin" "$work/expected.bin"
expect_equal "plain: it lists as the packer's own" \
  "$("$packer" list "$work/plain.bin")" "$("$packer" list "$work/expected.bin")"
expect_equal "plain: it verifies as the packer's own" \
  "$("$packer" verify "$work/plain.bin")" "ok $entries entries"
expected_report="entries	$entries
$(sed 's/\r$//; s/^/manifest\t/' "$manifest")
FixedFileVersion	$version
FixedProductVersion	$version
CompanyName	$company
FileVersion	$version
ProductVersion	$version
LegalCopyright	Copyright (C) $company"
expect_equal "plain: the setup opens its payload and manifest, and names the version and company" \
  "$(cat "$work/plain.txt")" "$expected_report"
for folder in "$source_dir" "$work" "zarvo-setup."; do
  expect "plain: no trace of $folder" \
    [ -z "$( (strings -a "$plain"; strings -a -el "$plain") | grep -F -- "$folder")" ]
done

echo "== signed: the same inputs, another build folder, 31 hours later"
build_started=$SECONDS
wrapper=(env NO_FAKE_STAT=1 faketime -f +31h)
status=$(run --manifest "$manifest" --root "$product" -o "$out/signed.exe" --version "$given_version" \
  --company "$company" --sign-pfx "$pfx" --sign-password-file "$password")
wrapper=()
echo "signed build: $((SECONDS - build_started)) s"
[ "$status" = 0 ] || { cat "$work/stderr"; stop "signed build: status $status"; }
signed=$out/signed.exe
expect "signed: names the signer" grep -qx "signed by: /CN=Zarvo Test Vendor" "$work/stdout"
expect "signed: says the chain ends at the certificate's own root" grep -qx \
  "signature: verified; its chain ends at the certificate file's own root, which this machine does not trust" \
  "$work/stdout"
expect_clean "signed"
expect "signed: verifies against the throwaway root alone" verifies "$signed"
osslsigncode remove-signature -in "$signed" -out "$work/unsigned.exe" >/dev/null 2>&1 ||
  stop "removing the signature"
expect "signed: without its signature, byte for byte the plain build" \
  same_file "$work/unsigned.exe" "$plain"
read_setup "$signed" signed
expect "signed: the payload still opens under Wine, the packer's own byte for byte" \
  same_file "$work/signed.bin" "$work/expected.bin"
expect_equal "signed: the same report as the plain exe" "$(cat "$work/signed.txt")" "$expected_report"

# One byte of the payload changed in place: the signature no longer holds.
at=$(payload_offset "$signed" "$work/expected.bin")
[ "$at" -gt 0 ] || stop "the packed payload is not in the signed exe exactly once"
offset=$((at + $(stat -c %s "$work/expected.bin") / 2))
cp "$signed" "$work/changed.exe"
byte=$(od -An -tu1 -j "$offset" -N1 "$signed" | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" |
  dd of="$work/changed.exe" bs=1 seek="$offset" conv=notrunc status=none
expect_equal "changed: one byte differs" "$(cmp -l "$signed" "$work/changed.exe" | wc -l)" 1
expect "changed: verification fails" fails verifies "$work/changed.exe"

echo "== touched: one product file's time changed"
build_started=$SECONDS
status=$(run --manifest "$manifest" --root "$work/product-touched" -o "$out/touched.exe" \
  --version "$given_version" --company "$company")
echo "touched build: $((SECONDS - build_started)) s"
[ "$status" = 0 ] || { cat "$work/stderr"; stop "touched build: status $status"; }
expect "touched: a different exe" different_file "$out/touched.exe" "$plain"
# Where the exes may differ: in the payload where the two payloads do, and in the PE checksum.
at=$(payload_offset "$plain" "$work/expected.bin")
expect_equal "touched: its payload where the plain exe has its own" \
  "$(payload_offset "$out/touched.exe" "$work/expected-touched.bin")" "$at"
checksum=$(($(od -An -tu4 -j 60 -N4 "$plain") + 88))
allowed=$( (cmp -l "$work/expected.bin" "$work/expected-touched.bin" | awk -v at="$at" '{ print $1 - 1 + at }'
  seq "$checksum" $((checksum + 3))) | sort)
expect "touched: differs only in the payload's bytes for that file and in the checksum" \
  [ -z "$(cmp -l "$plain" "$out/touched.exe" | awk '{ print $1 - 1 }' | sort | comm -23 - <(echo "$allowed"))" ]
read_setup "$out/touched.exe" touched
expect "touched: it carries the packer's payload of the touched product" \
  same_file "$work/touched.bin" "$work/expected-touched.bin"
expect_equal "touched: the listing differs in that file's line alone" \
  "$(diff <("$packer" list "$work/expected.bin") <("$packer" list "$work/touched.bin") | grep '^[<>]' | cut -f1 | sort -u)" \
  "< docs\\en\\readme.txt
> docs\\en\\readme.txt"

echo "== a manifest the packer refuses, over the plain exe"
cp "$plain" "$out/setup.exe"
printf 'ZarvoF.exe||#|Program\r\nzarvof.EXE|F|#|The same entry\r\n' >"$work/refused.txt"
status=$(run --manifest "$work/refused.txt" --root "$product" -o "$out/setup.exe")
expect_equal "refused: status" "$status" 1
expect_equal "refused: lines on stderr" "$(wc -l <"$work/stderr")" 1
expect "refused: the packer's reason: $(cat "$work/stderr")" \
  grep -qF 'line 2 "zarvof.EXE|F|#|The same entry": names the same entry as line 1' "$work/stderr"
expect "refused: the earlier exe kept" same_file "$out/setup.exe" "$plain"
expect_clean "refused"

echo "make-setup test: $((SECONDS - started)) s"
if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
rm -rf "$work"
