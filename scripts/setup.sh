#!/usr/bin/env bash
# Installs everything Keeper's build and tests need on Debian 12. Safe to run again:
# it only asks apt for what is missing.
set -euo pipefail

# g++ builds formconv for this machine when a Windows tree needs it at build time;
# fonts-wine gives Wine the fonts that Windows has (Marlett draws the caption buttons).
packages=(
  cmake ninja-build make g++
  mingw-w64 g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386 wine64 fonts-wine xvfb x11-utils xdotool imagemagick
  googletest clang libclang-rt-14-dev clang-format clang-tidy cppcheck
  python3
)

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  # dpkg-query reports "install ok installed" only for fully installed packages.
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo_if_needed dpkg --add-architecture i386
  missing+=(wine32:i386)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
sudo_if_needed apt-get update -qq
sudo_if_needed apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
