#!/usr/bin/env bash
# Where the kernel refuses 32-bit code, set-up adds Debian's backports suite for one
# package: keeper_write_backports_sources must copy each source of the release itself,
# with its address, key and components, under the backports suite's name, in the format
# it came in, and nothing else (not the security or updates suites, sources or comments);
# a caller who may not write into the sources' folder has the files put there by the
# command it names (sudo), and learns when that fails.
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
keeper_write_backports_sources "$work/deb822" bookworm "$work/deb822-out"
check "deb822: the release's stanza, with the backports suite alone" "$work/deb822-out.sources" \
'Types: deb
# a mirror'"'"'s snapshot
URIs: http://mirror.example/debian
Suites: bookworm-backports
Components: main contrib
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
keeper_write_backports_sources "$work/one-line" bookworm "$work/one-line-out"
check "one line: the release's entry, with its options" "$work/one-line-out.list" \
'deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian bookworm-backports main non-free-firmware'
check "one line: no deb822 file" "$work/one-line-out.sources" ""

# A machine with no source of the release: nothing is written.
mkdir -p "$work/other/sources.list.d"
printf 'deb http://mirror.example/debian trixie main\n' >"$work/other/sources.list"
keeper_write_backports_sources "$work/other" bookworm "$work/other-out"
check "another release: nothing" "$work/other-out.list" ""
# A user who is not root: the files are put in place by the command named, never written
# there by the caller; a refusal fails the call and leaves nothing behind.
fake_sudo() { echo "$*" >>"$work/sudo.log"; "$@"; }
refusing_sudo() { echo "sudo: a password is required" >&2; return 1; }
mkdir -p "$work/etc"
keeper_write_backports_sources "$work/one-line" bookworm "$work/etc/keeper-backports" fake_sudo
check "with sudo: put in place by it" \
  <(sed 's|^\(install -m 644\) /[^ ]*/list |\1 TEMP/list |' "$work/sudo.log") \
  "install -m 644 TEMP/list $work/etc/keeper-backports.list"
check "with sudo: the entry" "$work/etc/keeper-backports.list" \
'deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian bookworm-backports main non-free-firmware'
status=0
keeper_write_backports_sources "$work/deb822" bookworm "$work/etc/refused" refusing_sudo 2>/dev/null ||
  status=$?
check "refused: the call fails" <(echo "$status") 1
check "refused: nothing written" <(ls "$work/etc") keeper-backports.list
exit $((failed > 0))
