# Sourced by the scripts that run Windows programs under Wine. Defines:
#   keeper_windows_tree [LOADER]  prints the Windows build tree to run here, win32 or win64,
#                                 and says why on stderr when it is not win32; fails on a
#                                 set-up error
#   keeper_wine_loader PE      prints the Wine loader that can run PE (or fails, saying why)
#   keeper_wine_prefix DIR     creates (once) and configures the Wine prefix DIR, exports WINEPREFIX
#   keeper_wine_log_pixels N   sets the display scale of the prefix in WINEPREFIX to N pixels per inch
#   keeper_display_start [N]   starts Xvfb on a free display and exports DISPLAY; with N, a
#                              display as much larger than the default as N is than 96
#   keeper_display_stop        stops the Xvfb that keeper_display_start started
# Call them after scripts/setup.sh has run: what they decide depends on what is installed.
# shellcheck shell=bash

keeper_wine32=/usr/lib/wine/wine
keeper_wine64=/usr/lib/wine/wine64

# Tries Wine's 32-bit loader (LOADER, by default Wine's own) and exits with 0 when it
# runs, 3 when the kernel refuses 32-bit code, 2 on a set-up error; says which on stderr.
# The loader is started directly (execve), since a shell would retry a file that the
# kernel refuses as a script of its own and hide the reason.
keeper_probe_32bit() {
  python3 - "${1:-$keeper_wine32}" <<'PY'
import errno, os, subprocess, sys
loader = sys.argv[1]
setup = "set-up error: Wine's 32-bit loader {} {}; run scripts/setup.sh"
try:
    result = subprocess.run([loader, "--version"], capture_output=True, text=True, timeout=120)
except OSError as error:
    if error.errno == errno.ENOEXEC:
        print(f"this machine's kernel refuses 32-bit code ({loader}: Exec format error)",
              file=sys.stderr)
        sys.exit(3)
    if not os.path.exists(loader):
        print(setup.format(loader, "is missing"), file=sys.stderr)
    else:
        print(setup.format(loader, f"cannot start: {error.strerror}"), file=sys.stderr)
    sys.exit(2)
except subprocess.TimeoutExpired:
    print(setup.format(loader, "did not answer within 120 s"), file=sys.stderr)
    sys.exit(2)
if result.returncode != 0:
    detail = result.stderr.strip().splitlines()[-1:] or ["no message"]
    print(setup.format(loader, f"fails with status {result.returncode}: {detail[0]}"),
          file=sys.stderr)
    sys.exit(2)
PY
}

keeper_windows_tree() {
  local reason status=0
  reason=$(keeper_probe_32bit "$@" 2>&1) || status=$?
  case $status in
    0) echo win32 ;;
    3) echo "$reason; the 64-bit build of the same sources runs instead" >&2; echo win64 ;;
    *) echo "$reason" >&2; return 1 ;;
  esac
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
  local machine reason status=0
  machine=$(keeper_pe_machine "$1")
  reason=$(keeper_probe_32bit 2>&1) || status=$?
  case $status in
    0) echo "$keeper_wine32" ;;
    3) if [ "$machine" = x86_64 ]; then
         echo "$keeper_wine64"
       else
         echo "$reason, so Wine cannot run $1 ($machine)" >&2
         return 1
       fi ;;
    *) echo "$reason" >&2; return 1 ;;
  esac
}

keeper_wine_prefix() {
  WINEPREFIX=$(realpath -m "$1")
  export WINEPREFIX
  export WINEDEBUG=${WINEDEBUG:--all}
  # No Gecko or Mono installers, no desktop menu entries.
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
  if [ -f "$WINEPREFIX/.keeper-ready" ]; then
    keeper_wine_fonts
    return 0
  fi
  # A creation that was cut short (a run ended by --seconds, Ctrl-C) leaves a prefix that
  # Wine cannot start in: begin again. Only prefixes made here carry the marker.
  if [ -f "$WINEPREFIX/.keeper-creating" ]; then
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
  local loader=$keeper_wine64
  keeper_probe_32bit 2>/dev/null && loader=$keeper_wine32
  mkdir -p "$WINEPREFIX"
  touch "$WINEPREFIX/.keeper-creating"
  echo "wine: creating the prefix $WINEPREFIX (once)" >&2
  "$loader" wineboot -i >/dev/null 2>&1 || true
  keeper_wine_fonts
  # Without a window manager Wine stalls about 2 s whenever a top-level window is
  # hidden unless it manages the windows itself; a crash must never wait for a click.
  if ! "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 ||
     ! "$loader" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1; then
    echo "wine: could not configure the new prefix $WINEPREFIX" >&2
    return 1
  fi
  /usr/lib/wine/wineserver -w
  touch "$WINEPREFIX/.keeper-ready"
  rm -f "$WINEPREFIX/.keeper-creating"
}

# Wine takes the display scale from the prefix's LogPixels (96 unless set, 144 for 150 %).
# Written only when it changes, since a reg run costs a Wine start.
keeper_wine_log_pixels() {
  local marker=$WINEPREFIX/.keeper-log-pixels loader=$keeper_wine64
  [ "$(cat "$marker" 2>/dev/null)" != "$1" ] || return 0
  keeper_probe_32bit 2>/dev/null && loader=$keeper_wine32
  if ! "$loader" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1; then
    echo "wine: could not set the display scale of $WINEPREFIX to $1 pixels per inch" >&2
    return 1
  fi
  /usr/lib/wine/wineserver -w
  echo "$1" >"$marker"
}

# Wine 8 as Debian builds it does not load its own fonts (fonts-wine) from where they are
# installed; without Marlett the caption buttons are drawn as the letters "0 1 r". Like
# Windows, the prefix keeps them in C:\windows\Fonts. Copies only what is missing.
keeper_wine_fonts() {
  local fonts=$WINEPREFIX/drive_c/windows/Fonts font
  [ -d "$fonts" ] || return 0
  for font in /usr/share/wine/fonts/*.ttf; do
    [ -e "$fonts/${font##*/}" ] || cp "$font" "$fonts/"
  done
}

keeper_display_pid=

# Xvfb picks a free display number itself and writes it to the descriptor -displayfd
# names once it accepts connections, so parallel runs never race for one. At 96 pixels per
# inch the display is 1280 x 1024; at more it is larger alike, so that a window laid out
# for it at 96 fits at any scale.
keeper_display_start() {
  local pixels_per_inch=${1:-96} number_file number='' _
  number_file=$(mktemp "${TMPDIR:-/tmp}/keeper-display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 "$((1280 * pixels_per_inch / 96))x$((1024 * pixels_per_inch / 96))x24" \
    -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  keeper_display_pid=$!
  for _ in $(seq 600); do
    number=$(head -n 1 "$number_file")
    [ -n "$number" ] && break
    kill -0 "$keeper_display_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  if [ -z "$number" ]; then
    echo "could not start Xvfb: it named no display within 60 s" >&2
    keeper_display_stop
    return 1
  fi
  export DISPLAY=":$number"
}

keeper_display_stop() {
  if [ -n "$keeper_display_pid" ]; then
    kill "$keeper_display_pid" 2>/dev/null || true
    wait "$keeper_display_pid" 2>/dev/null || true
    keeper_display_pid=
  fi
}
