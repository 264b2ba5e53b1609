#!/usr/bin/env bash
# scripts/setup.sh [--run]
#
# Installs what Keeper's build and tests need on Debian 12; with --run only what building
# and running Keeper needs (scripts/run.sh), so that a first run is quick. Safe to run
# again: it only asks apt for what is missing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/usage.sh
source "$here/usage.sh"

for_tests=1
case ${1:-} in
  '') ;;
  --run) for_tests=0 ;;
  *) keeper_usage "$0" >&2; exit 2 ;;
esac
# The scripts run set-up before they decide how 32-bit code runs (scripts/wine-env.sh);
# once that is decided, set-up has run in this run, and a script that goes on inside the
# emulation's namespace, where sudo cannot work, has nothing to install.
[ -z "${KEEPER_32BIT_CODE:-}" ] || exit 0

# Building and running: the 32-bit cross compiler (its -posix variant alone, the one the
# toolchain files name); g++ builds formconv for this machine when a Windows tree needs it
# at build time, Python draws the icon; Wine with the fonts that Windows has (fonts-wine:
# Marlett draws the caption buttons); a virtual display, xdotool to find Keeper's window
# and ImageMagick to take its screenshot.
packages=(
  cmake ninja-build make g++ python3
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32:i386 wine64 fonts-wine xvfb x11-utils xdotool imagemagick
)
# The 64-bit cross compiler: the tests build a 64-bit tree on every machine; running needs
# it only where 32-bit code cannot run at all and the 64-bit build runs instead (below).
compiler64=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
# Testing: the test framework, the host tree's compiler and sanitizer runtimes, the linters.
if [ "$for_tests" -eq 1 ]; then
  packages+=("${compiler64[@]}" googletest clang libclang-rt-14-dev clang-format clang-tidy
             cppcheck)
fi

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# dpkg-query reports "install ok installed" only for fully installed packages.
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo_if_needed dpkg --add-architecture i386
fi

# An earlier set-up added Debian's backports suite for qemu under these names; qemu now
# comes into a folder of Keeper's own, and apt is left with the machine's own sources.
for file in /etc/apt/sources.list.d/keeper-*-backports.sources /etc/apt/sources.list.d/keeper-*-backports.list; do
  [ -f "$file" ] || continue
  echo "setup: removing $file, which an earlier set-up of Keeper's added" >&2
  sudo_if_needed rm -f "$file"
done

export DEBIAN_FRONTEND=noninteractive
updated=0
# Installs those of the given packages that are missing; the package lists are read once.
install_missing() {
  local missing=() p
  for p in "$@"; do
    installed "$p" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "setup: installing ${missing[*]}" >&2
  if [ "$updated" -eq 0 ]; then
    sudo_if_needed apt-get update -qq
    updated=1
  fi
  sudo_if_needed apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_missing "${packages[@]}"

# Where the kernel refuses 32-bit code, or KEEPER_EMULATE_32BIT=1 chooses emulation, Wine's
# 32-bit loader runs under Keeper's own qemu-i386 (scripts/wine-env.sh says why it is
# Debian 13's): apt fetches the newest qemu-user package of that suite and of its updates
# and security suites, from the addresses and with the keys of the machine's own Debian
# sources, into a folder of its own, and the one program is taken out of it; it is
# installed once it has run and said a version that 32-bit Wine runs under. The machine's
# own sources, packages and qemu stay as they are.
# shellcheck source=scripts/wine-env.sh
source "$here/wine-env.sh"
# shellcheck source=scripts/apt-sources.sh
source "$here/apt-sources.sh"
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
qemu_suite=trixie

# Fails, saying why on its last line of stderr, where no qemu-i386 fit to install is had.
fetch_qemu() {
  local work status=0 said version
  work=$(mktemp -d)
  mkdir -p "$work/sources" "$work/lists/partial" "$work/cache/archives/partial"
  keeper_write_suite_sources /etc/apt "$release" "$qemu_suite" "$work/sources/debian"
  local apt=(apt-get -qq -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/sources"
             -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
             -o APT::Sandbox::User="$(id -un)")
  if [ -z "$(ls "$work/sources")" ]; then
    echo "the machine's apt sources (/etc/apt) name no Debian suite $release or stable to take $qemu_suite's addresses from" >&2
    status=1
  elif ! "${apt[@]}" update || ! (cd "$work" && "${apt[@]}" download qemu-user) ||
       ! dpkg-deb --fsys-tarfile "$work"/qemu-user_*.deb | tar -xO ./usr/bin/qemu-i386 >"$work/qemu-i386"; then
    echo "apt could not fetch qemu-user from $qemu_suite" >&2
    status=1
  elif chmod +x "$work/qemu-i386" && ! said=$("$work/qemu-i386" --version 2>&1); then
    echo "the fetched qemu-i386 cannot run here: ${said%%$'\n'*}" >&2
    status=1
  elif version=$(keeper_qemu_version "$work/qemu-i386") && ! keeper_qemu_recent "${version##* }"; then
    echo "the fetched ${version:-qemu-i386, which says no version,} is older than the $keeper_qemu_least that 32-bit Wine needs" >&2
    status=1
  elif ! install -D -m 755 "$work/qemu-i386" "$keeper_qemu"; then
    echo "it could not be installed as $keeper_qemu" >&2
    status=1
  fi
  rm -rf "$work"
  return $status
}

install_emulation() {  # WHY: why 32-bit code is to run under emulation
  local why
  # With a kernel that gives no namespace a binfmt_misc of its own, qemu would not help.
  if ! why=$(keeper_private_binfmt_check 2>&1); then
    echo "setup: 32-bit code cannot run here, natively or emulated: $why" >&2
    return 0
  fi
  keeper_emulation_check 2>/dev/null && return 0
  echo "setup: taking qemu-i386 from Debian's $qemu_suite suite: $1" >&2
  if ! why=$(fetch_qemu 2>&1); then
    echo "setup: qemu-i386 was not taken from $qemu_suite (${why##*$'\n'}), so 32-bit code cannot run here" >&2
  fi
}

status=0
keeper_probe_32bit 2>/dev/null || status=$?
if [ "$status" -eq 3 ]; then
  install_emulation "this kernel refuses 32-bit code"
  keeper_emulation_check 2>/dev/null || install_missing "${compiler64[@]}"
elif [ "$status" -eq 0 ] && keeper_emulation_chosen; then
  install_emulation "KEEPER_EMULATE_32BIT=1 chooses emulation"
fi

# clang-tidy 22, from Debian 12's security updates, runs the same checks as 14 in less
# time: it does not walk the system headers' code. Where the machine's sources do not
# offer it, scripts/lint.sh uses 14.
tidy=clang-tidy-22
if [ "$for_tests" -eq 1 ] && ! installed "$tidy" &&
   apt-cache policy "$tidy" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -qvx '(none)'; then
  echo "setup: installing $tidy" >&2
  sudo_if_needed apt-get install -y -qq --no-install-recommends "$tidy" >/dev/null
fi
