#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# The shipped setup is 32-bit: wine32 (i386) runs it through /usr/lib/wine/wine.
set -euo pipefail
packages=(
  cmake ninja-build g++ zlib1g-dev libgtest-dev googletest
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64 wine32:i386 xvfb xauth xdotool imagemagick
  clang libclang-rt-14-dev
  osslsigncode openssl ca-certificates faketime
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
