#!/usr/bin/env bash
# Where the kernel refuses 32-bit code, set-up takes qemu from Debian 13's suite with apt,
# in a folder of its own: keeper_write_suite_sources must copy each source of the machine's
# release and of its updates and security suites, named by codename or as "stable", with
# its address, key and components, under that suite's names, in the format it came in,
# and nothing else (no other suite, no sources of source packages, no comments).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/apt-sources.sh
source "$here/../apt-sources.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
check() {  # NAME FILE EXPECTED
  if [ "$(cat "$2" 2>/dev/null)" != "$3" ]; then
    echo "FAIL $1: $2 holds"
    sed 's/^/  | /' "$2" 2>/dev/null || echo "  (no file)"
    echo "  expected"
    sed 's/^/  | /' <<<"$3"
    failed=$((failed + 1))
  else
    echo "ok   $1"
  fi
}

# A Debian 12 machine as installed: one deb822 file, the release and its updates in one
# stanza, the security suite in another.
mkdir -p "$work/deb822/sources.list.d"
cat >"$work/deb822/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
# a mirror's snapshot
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
keeper_write_suite_sources "$work/deb822" bookworm trixie "$work/deb822-out"
check "deb822: the release's stanzas, with the suite and its updates" "$work/deb822-out.sources" \
'Types: deb
# a mirror'"'"'s snapshot
URIs: http://mirror.example/debian
Suites: trixie trixie-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example/debian-security
Suites: trixie-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'
check "deb822: no one-line file" "$work/deb822-out.list" ""

# An older machine's one-line sources.list.
mkdir -p "$work/one-line/sources.list.d"
cat >"$work/one-line/sources.list" <<'SOURCES'
# deb http://old.example/debian bookworm main
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian bookworm main non-free-firmware
deb-src http://mirror.example/debian bookworm main
deb http://mirror.example/debian bookworm-updates main
deb http://mirror.example/debian-security bookworm-security main
SOURCES
keeper_write_suite_sources "$work/one-line" bookworm trixie "$work/one-line-out"
check "one line: the release's entries, with their options" "$work/one-line-out.list" \
'deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian trixie main non-free-firmware
deb http://mirror.example/debian trixie-updates main
deb http://mirror.example/debian-security trixie-security main'
check "one line: no deb822 file" "$work/one-line-out.sources" ""

# A machine whose sources name "stable", and suites that are not the release's.
mkdir -p "$work/stable/sources.list.d"
cat >"$work/stable/sources.list.d/debian.sources" <<'SOURCES'
Types: deb deb-src
URIs: http://mirror.example/debian
Suites: stable stable-updates stable-backports
Components: main

Types: deb
URIs: http://mirror.example/debian
Suites: bookworm-backports
Components: main
SOURCES
printf 'deb http://mirror.example/debian-security stable-security main\n' >"$work/stable/sources.list"
keeper_write_suite_sources "$work/stable" bookworm trixie "$work/stable-out"
check "stable: the stanza with its release's suites alone" "$work/stable-out.sources" \
'Types: deb deb-src
URIs: http://mirror.example/debian
Suites: trixie trixie-updates
Components: main'
check "stable: the one-line security entry" "$work/stable-out.list" \
'deb http://mirror.example/debian-security trixie-security main'

# A machine with no source of the release: nothing is written.
mkdir -p "$work/other/sources.list.d"
printf 'deb http://mirror.example/debian bullseye main\n' >"$work/other/sources.list"
keeper_write_suite_sources "$work/other" bookworm trixie "$work/other-out"
check "another release: nothing" "$work/other-out.list" ""
check "another release: no deb822 file" "$work/other-out.sources" ""
exit $((failed > 0))
