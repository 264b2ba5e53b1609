# Sourced by the script tests. within SECONDS COMMAND...: retries COMMAND every tenth of a
# second until it succeeds (status 0) or SECONDS pass (status 1).
# shellcheck shell=bash
within() {
  local tries=$(($1 * 10))
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}
