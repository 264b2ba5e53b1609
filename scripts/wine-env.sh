# Sourced by the scripts that run Windows programs under Wine. Defines:
#   keeper_wine_loader PE      prints the Wine loader that can run PE (or fails, saying why)
#   keeper_can_run_32bit       true when this machine executes 32-bit x86 code
#   keeper_wine_prefix DIR     creates (once) and configures the Wine prefix DIR, exports WINEPREFIX
#   keeper_display_start       starts Xvfb on a free display and exports DISPLAY
#   keeper_display_stop        stops the Xvfb that keeper_display_start started
# shellcheck shell=bash

keeper_wine32=/usr/lib/wine/wine
keeper_wine64=/usr/lib/wine/wine64

keeper_can_run_32bit() {
  # Some kernels (and some hypervisors) switch 32-bit compatibility off; Wine's 32-bit
  # loader then fails with "Exec format error".
  [ -x "$keeper_wine32" ] && "$keeper_wine32" --version >/dev/null 2>&1
}

# Prints the PE machine of a Windows executable: i386 or x86_64.
keeper_pe_machine() {
  python3 - "$1" <<'PY'
import struct, sys
with open(sys.argv[1], 'rb') as f:
    data = f.read(4096)
pe = struct.unpack_from('<I', data, 0x3C)[0]
machine = struct.unpack_from('<H', data, pe + 4)[0]
print({0x14c: 'i386', 0x8664: 'x86_64'}.get(machine, hex(machine)))
PY
}

keeper_wine_loader() {
  local machine
  machine=$(keeper_pe_machine "$1")
  if keeper_can_run_32bit; then
    echo "$keeper_wine32"
  elif [ "$machine" = x86_64 ]; then
    echo "$keeper_wine64"
  else
    echo "this machine cannot execute 32-bit code, so Wine cannot run $1 ($machine)" >&2
    return 1
  fi
}

keeper_wine_prefix() {
  export WINEPREFIX=$1
  export WINEDEBUG=${WINEDEBUG:--all}
  # No Gecko or Mono installers, no desktop menu entries.
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
  local loader=$keeper_wine64
  keeper_can_run_32bit && loader=$keeper_wine32
  [ -f "$WINEPREFIX/.keeper-ready" ] && return 0
  mkdir -p "$WINEPREFIX"
  echo "wine: creating the prefix $WINEPREFIX (once)" >&2
  "$loader" wineboot -i >/dev/null 2>&1 || true
  # Without a window manager Wine stalls about 2 s whenever a top-level window is
  # hidden unless it manages the windows itself; a crash must never wait for a click.
  "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  "$loader" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  touch "$WINEPREFIX/.keeper-ready"
}

keeper_display_pid=

keeper_display_start() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    keeper_display_pid=$!
    local i
    for i in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
      kill -0 "$keeper_display_pid" 2>/dev/null || break
      sleep 0.1
    done
  done
  echo "could not start Xvfb" >&2
  return 1
}

keeper_display_stop() {
  if [ -n "$keeper_display_pid" ]; then
    kill "$keeper_display_pid" 2>/dev/null || true
    wait "$keeper_display_pid" 2>/dev/null || true
    keeper_display_pid=
  fi
}
