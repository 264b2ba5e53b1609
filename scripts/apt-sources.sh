# Sourced by scripts/setup.sh. Defines:
#   keeper_write_backports_sources APT_DIR RELEASE STEM [INSTALLER...]
#     writes STEM.sources and STEM.list (each only when it has an entry): every Debian
#     source of APT_DIR that names the suite RELEASE itself, again with RELEASE-backports
#     in its place, so that the backports suite comes from the same addresses, with the
#     same keys and components, as the machine's own sources. The files are made in a
#     temporary folder and put in place by `INSTALLER install`, so that a caller who may
#     not write there names the command that may (sudo); fails when that fails.
# shellcheck shell=bash

keeper_write_backports_sources() {
  local apt_dir=$1 release=$2 stem=$3 file made status=0
  local backports=$release-backports installer=("${@:4}")
  made=$(mktemp -d)
  for file in "$apt_dir"/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # deb822: stanzas separated by blank lines; a stanza of binary packages ("deb") whose
    # Suites name the release is copied with that one suite.
    awk -v release="$release" -v suite="$backports" '
      BEGIN { RS = ""; ORS = "\n\n" }
      $0 ~ ("(^|\n)Types:[^\n]*[ \t]deb([ \t]|\n|$)") &&
      $0 ~ ("(^|\n)Suites:([^\n]*[ \t])?" release "([ \t]|\n|$)") {
        sub("(^|\n)Suites:[^\n]*", "\nSuites: " suite)
        sub(/^\n/, "")
        print
      }' "$file"
  done >"$made/sources"
  # One-line entries: "deb [options] URI SUITE COMPONENT...".
  for file in "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n "s/^\(deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?[^[:space:]]\+[[:space:]]\+\)$release\([[:space:]]\)/\1$backports\3/p" "$file"
  done >"$made/list"
  for file in sources list; do
    if [ -s "$made/$file" ]; then
      "${installer[@]}" install -m 644 "$made/$file" "$stem.$file" || status=1
    fi
  done
  rm -rf "$made"
  return $status
}
