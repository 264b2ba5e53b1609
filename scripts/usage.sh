# Sourced by the scripts that take options. keeper_usage FILE prints FILE's header, the
# comment lines under its first line without their "# ", as its usage text.
# shellcheck shell=bash
keeper_usage() {
  sed -n '1d;2{s/^# \{0,1\}/Usage: /p;d};/^#/!q;s/^# \{0,1\}//p' "$1"
}
