# Sourced by scripts/setup.sh. Defines:
#   keeper_write_suite_sources APT_DIR RELEASE SUITE STEM
#     writes STEM.sources and STEM.list (each only when it has an entry): every Debian
#     source of APT_DIR for binary packages that names the suite RELEASE, its updates or
#     its security suite (by its codename, or as "stable"), again with SUITE in its place
#     (SUITE, SUITE-updates, SUITE-security), so that SUITE and its updates come from the
#     same addresses, with the same keys and components, as the machine's own sources.
# shellcheck shell=bash

keeper_write_suite_sources() {
  local apt_dir=$1 release=$2 suite=$3 stem=$4 file
  for file in "$apt_dir"/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # deb822: stanzas separated by blank lines; a stanza of binary packages ("deb") is
    # copied with those of its Suites that are the release's, each renamed.
    awk -v release="$release" -v suite="$suite" '
      BEGIN { RS = ""; ORS = "\n\n" }
      $0 ~ ("(^|\n)Types:[^\n]*[ \t]deb([ \t]|\n|$)") {
        count = split($0, lines, "\n")
        kept = ""
        for (i = 1; i <= count; i++) {
          if (lines[i] !~ /^Suites:/) continue
          names = split(substr(lines[i], 8), name, /[ \t]+/)
          for (j = 1; j <= names; j++) {
            if (name[j] ~ ("^(" release "|stable)(-updates|-security)?$")) {
              sub("^(" release "|stable)", suite, name[j])
              kept = kept " " name[j]
            }
          }
          lines[i] = "Suites:" kept
        }
        if (kept == "") next
        stanza = lines[1]
        for (i = 2; i <= count; i++) stanza = stanza "\n" lines[i]
        print stanza
      }' "$file"
  done >"$stem.sources"
  # One-line entries: "deb [options] URI SUITE COMPONENT...".
  for file in "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -En "s/^(deb[[:space:]]+(\[[^]]*\][[:space:]]+)?[^[:space:]]+[[:space:]]+)($release|stable)((-updates|-security)?[[:space:]])/\1$suite\4/p" "$file"
  done >"$stem.list"
  for file in "$stem.sources" "$stem.list"; do
    [ -s "$file" ] || rm -f "$file"
  done
}
