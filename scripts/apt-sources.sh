# Sourced by scripts/setup.sh. Defines:
#   keeper_write_suite_sources APT_DIR RELEASE SUITE STEM
#     writes STEM.sources and STEM.list (each only when it has an entry): every Debian
#     source of APT_DIR that names the suite RELEASE itself, again with SUITE in its place,
#     so that SUITE comes from the same addresses, with the same keys and components, as
#     the machine's own sources.
# shellcheck shell=bash

keeper_write_suite_sources() {
  local apt_dir=$1 release=$2 suite=$3 stem=$4 file
  for file in "$apt_dir"/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # deb822: stanzas separated by blank lines; a stanza of binary packages ("deb") whose
    # Suites name the release is copied with that one suite.
    awk -v release="$release" -v suite="$suite" '
      BEGIN { RS = ""; ORS = "\n\n" }
      $0 ~ ("(^|\n)Types:[^\n]*[ \t]deb([ \t]|\n|$)") &&
      $0 ~ ("(^|\n)Suites:([^\n]*[ \t])?" release "([ \t]|\n|$)") {
        sub("(^|\n)Suites:[^\n]*", "\nSuites: " suite)
        sub(/^\n/, "")
        print
      }' "$file"
  done >"$stem.sources"
  # One-line entries: "deb [options] URI SUITE COMPONENT...".
  for file in "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n "s/^\(deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?[^[:space:]]\+[[:space:]]\+\)$release\([[:space:]]\)/\1$suite\3/p" "$file"
  done >"$stem.list"
  for file in "$stem.sources" "$stem.list"; do
    [ -s "$file" ] || rm -f "$file"
  done
}
