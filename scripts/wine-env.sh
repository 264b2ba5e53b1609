# Sourced by the scripts that run Windows programs under Wine. Defines:
#   keeper_enter_32bit_code CMD...  the first step of each script that runs 32-bit
#          programs, after set-up: decides once how 32-bit code runs here and passes the
#          decision down in KEEPER_32BIT_CODE; where the kernel refuses 32-bit code but
#          qemu-user can run it, re-runs CMD (the script itself) under emulation
#          (keeper_exec_under_emulation). A script below an entered one goes on as decided.
#          KEEPER_EMULATE_32BIT=1 chooses emulation where the kernel runs 32-bit code too, so
#          that the emulated path can be tested on any machine; where emulation cannot be had
#          then, the script stops and says why.
#   keeper_exec_under_emulation CMD...  execs CMD where qemu-user runs every 32-bit program
#   keeper_emulation_check     fails, saying why on stderr, where 32-bit code cannot run
#                              under emulation here; tries the registration itself
#   keeper_is_32bit_emulated   true where 32-bit programs run under emulation
#   keeper_build_label TREE    names TREE's build, its Wine and how 32-bit code runs, for figures
#   keeper_windows_tree [LOADER]  prints the Windows build tree to run here, win32 or win64,
#                                 and says on stderr how 32-bit code runs, or why not;
#                                 fails on a set-up error
#   keeper_wine_loader PE      prints the Wine loader that can run PE (or fails, saying why)
#   keeper_wine_prefix DIR     creates (once) and configures the Wine prefix DIR, exports WINEPREFIX
#   keeper_wine_run_folder BASE  prints the folder of this script's run beside the prefix BASE
#   keeper_wine_prefix_copy DIR  prints the path of a fresh copy of the prefix DIR for one run
#   keeper_wine_end_dead_runs BASE  ends what the runs beside BASE that were killed left
#   keeper_wine_end_run FOLDER  ends the run of FOLDER and removes what it made
#   keeper_wine_end_all        ends every Wine process of the prefix in WINEPREFIX and waits
#                              until its Wine server has gone
#   keeper_wine_log_pixels N   sets the display scale of the prefix in WINEPREFIX to N pixels per inch
#   keeper_display_start [N]   starts Xvfb on a free display and exports DISPLAY; with N, a
#                              display as much larger than the default as N is than 96; the
#                              Xvfb carries keeper_run_marker, as the programs of a run do
#   keeper_display_stop        stops the Xvfb that keeper_display_start started
# Call them after scripts/setup.sh has run: what they decide depends on what is installed.
#
# KEEPER_32BIT_CODE, once decided: "native" (the kernel runs 32-bit code), "emulated"
# (inside the namespace where qemu-user runs it) or "none: WHY".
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
  local reason status=0 why_not
  case ${KEEPER_32BIT_CODE:-} in
    native) echo win32; return 0 ;;
    emulated) echo "32-bit code runs under emulation here: $(keeper_qemu_version), in a namespace of its own" >&2
              echo win32; return 0 ;;
    none:*) echo "${KEEPER_32BIT_CODE#none: }; the 64-bit build of the same sources runs instead" >&2
            echo win64; return 0 ;;
  esac
  reason=$(keeper_probe_32bit "$@" 2>&1) || status=$?
  case $status in
    0) echo win32 ;;
    3) why_not=$(keeper_emulation_check 2>&1) || true
       echo "$reason${why_not:+, and cannot run under emulation: $why_not};" \
         "the 64-bit build of the same sources runs instead" >&2
       echo win64 ;;
    *) echo "$reason" >&2; return 1 ;;
  esac
}

# True where Wine's 32-bit loader runs, natively or under emulation.
keeper_32bit_runs() {
  case ${KEEPER_32BIT_CODE:-} in
    native | emulated) return 0 ;;
    none:*) return 1 ;;
  esac
  keeper_probe_32bit 2>/dev/null
}

# 32-bit code on a kernel that refuses it: qemu-user runs Wine's 32-bit loader and every
# process it starts, registered for i386 ELF files in a binfmt_misc of the command's own
# (Linux 6.7 gives each user namespace one), so that nothing changes for the rest of the
# machine. The qemu-i386 is Keeper's own copy, which scripts/setup.sh takes from Debian
# 13's qemu-user. A lock that qemu's fork does not take hangs a Wine process: when it forks
# for a start (Keeper closing while its watchdogs start the target) while another of its
# threads holds one, the child waits for it forever, before its exec, holding the process's
# Wine server connection open, so that the process never ends. Before 10.0.13 (Debian 12's
# backports suite has 10.0.2) the lock on qemu's table of file descriptors, taken on
# nearly every read, write and close, is such a lock.
keeper_qemu=${XDG_CACHE_HOME:-$HOME/.cache}/keeper/qemu-i386
keeper_qemu_least=10.0.13
keeper_binfmt=/proc/sys/fs/binfmt_misc
keeper_binfmt_name=keeper-i386

# qemu's name and version, as it says them: "qemu-i386 10.0.2"; of Keeper's own qemu-i386
# unless another is named.
keeper_qemu_version() {  # [QEMU]
  "${1:-$keeper_qemu}" --version 2>/dev/null | sed -n '1s/^\(qemu-i386\) version \([0-9.]*\).*/\1 \2/p'
}

# Whether qemu VERSION ("10.0.13") is one that 32-bit Wine runs under.
keeper_qemu_recent() {  # VERSION
  [ "$(printf '%s\n' "$keeper_qemu_least" "$1" | sort -V | head -n 1)" = "$keeper_qemu_least" ]
}

# Whether a private binfmt_misc can be had; says on stderr what stands in the way.
keeper_private_binfmt_check() {
  local error release major minor
  if ! error=$(unshare --user --map-root-user true 2>&1); then
    echo "unprivileged user namespaces are switched off here ($error; the sysctls" \
      "kernel.unprivileged_userns_clone and user.max_user_namespaces govern them)" >&2
    return 1
  fi
  release=$(uname -r) major=${release%%.*} minor=${release#*.} minor=${minor%%[!0-9]*}
  if [ "$major" -lt 6 ] || { [ "$major" -eq 6 ] && [ "${minor:-0}" -lt 7 ]; }; then
    echo "this kernel ($release) gives no namespace a binfmt_misc of its own (Linux 6.7 and later do)" >&2
    return 1
  fi
  if ! error=$(unshare --user --map-root-user --mount \
                 mount -t binfmt_misc binfmt_misc "$keeper_binfmt" 2>&1); then
    echo "mounting a binfmt_misc of its own in a user namespace was refused: $error" >&2
    return 1
  fi
}

# The usual qemu-user magic and mask for i386 ELF executables; F opens the interpreter at
# registration, so that it serves in any namespace below.
keeper_binfmt_entry() {
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":$keeper_binfmt_name:M::$magic:$mask:$keeper_qemu:F"
}

# Execs CMD in a namespace of its own whose binfmt_misc sends every i386 ELF file to qemu.
# Registering takes root in a user namespace of its own; CMD then runs in one below it as
# the same user as outside, so that Wine finds its server and prefixes where it finds them
# outside. Where the registration fails, it says why: with ON_FAILURE "stop" it ends
# there with status 1; with "go-on", CMD runs all the same, without emulation, and
# KEEPER_32BIT_CODE says why.
keeper_in_emulation_namespace() {  # ON_FAILURE CMD...
  # shellcheck disable=SC2016 # expanded by the inner shell
  exec unshare --user --map-root-user --mount -- bash -c '
    if ! error=$({ mount -t binfmt_misc binfmt_misc "$1" && printf "%s" "$2" >"$1/register"; } 2>&1)
    then
      echo "32-bit code: registering qemu-user in a binfmt_misc of its own failed: $error" >&2
      [ "$3" = go-on ] || exit 1
      echo "32-bit code: going on without emulation" >&2
      export KEEPER_32BIT_CODE="none: registering qemu-user in a binfmt_misc of its own failed: $error"
    fi
    exec unshare --user --map-user="$4" --map-group="$5" -- "${@:6}"' keeper-emulation \
    "$keeper_binfmt" "$(keeper_binfmt_entry)" "$1" "$(id -u)" "$(id -g)" "${@:2}"
}

keeper_emulation_check() {
  local version error
  version=$(keeper_qemu_version)
  if [ -z "$version" ]; then
    echo "$keeper_qemu is missing (scripts/setup.sh takes it from Debian 13 where it can)" >&2
    return 1
  fi
  if ! keeper_qemu_recent "${version##* }"; then
    echo "$version is too old: 32-bit Wine needs qemu $keeper_qemu_least or later" >&2
    return 1
  fi
  keeper_private_binfmt_check || return 1
  if ! error=$(keeper_in_emulation_namespace stop true 2>&1); then
    echo "${error#32-bit code: }" >&2
    return 1
  fi
}

keeper_is_32bit_emulated() {
  [ "${KEEPER_32BIT_CODE:-}" = emulated ] && [ -e "$keeper_binfmt/$keeper_binfmt_name" ]
}

keeper_exec_under_emulation() {
  # Wine ends processes with SIGQUIT, on which qemu would write a core file of each.
  ulimit -c 0
  # No library prefix for qemu ("/"). With its default one, /usr/gnemul/qemu-i386, it
  # looks each absolute path up there behind another lock that its fork does not take
  # (above). Nothing installs that folder, so every path already stayed what the program
  # gave.
  export QEMU_LD_PREFIX=/
  export KEEPER_32BIT_CODE=emulated
  keeper_in_emulation_namespace go-on "$@"
}

# Whether KEEPER_EMULATE_32BIT=1 chooses emulation where the kernel runs 32-bit code.
keeper_emulation_chosen() { [ "${KEEPER_EMULATE_32BIT:-0}" = 1 ]; }

keeper_enter_32bit_code() {
  local status=0 why
  # Decided by a script up the line, inside the namespace where it is emulated.
  [ -z "${KEEPER_32BIT_CODE:-}" ] || return 0
  keeper_probe_32bit 2>/dev/null || status=$?
  if [ "$status" -eq 0 ] && keeper_emulation_chosen; then
    if ! why=$(keeper_emulation_check 2>&1); then
      echo "KEEPER_EMULATE_32BIT=1 chose emulation for 32-bit code, which cannot be had here: $why" >&2
      exit 1
    fi
    keeper_exec_under_emulation "$@"
  fi
  case $status in
    0) export KEEPER_32BIT_CODE=native ;;
    3) if why=$(keeper_emulation_check 2>&1); then keeper_exec_under_emulation "$@"; fi
       export KEEPER_32BIT_CODE="none: this machine's kernel refuses 32-bit code, and cannot run it under emulation: $why" ;;
    # A set-up error is left undecided: keeper_windows_tree says what it is.
    *) ;;
  esac
}

# How the figures of TREE's programs are taken here, for the headers of soak and bench:
# "win32 build under wine-8.0 (Debian 8.0~repack-4), emulated by qemu-i386 10.0.2".
keeper_build_label() {
  local label
  label="$1 build under $("$keeper_wine64" --version)"
  if [ "$1" = win32 ] && keeper_is_32bit_emulated; then
    label+=", emulated by $(keeper_qemu_version)"
  elif [ "$1" = win32 ]; then
    label+=", natively"
  fi
  echo "$label"
}

# Prints the PE machine of a Windows executable: i386 or x86_64.
keeper_pe_machine() {
  objdump -f "$1" | sed -n 's/.*file format pei-\(i386\|x86-64\)$/\1/p' | tr - _
}

keeper_wine_loader() {
  local reason status=0
  # A 64-bit program needs Wine's 64-bit loader alone, which never runs under emulation.
  if [ "$(keeper_pe_machine "$1")" = x86_64 ]; then
    echo "$keeper_wine64"
    return 0
  fi
  case ${KEEPER_32BIT_CODE:-} in
    native | emulated) echo "$keeper_wine32"; return 0 ;;
    none:*) echo "${KEEPER_32BIT_CODE#none: }, so Wine cannot run $1 (i386)" >&2; return 1 ;;
  esac
  reason=$(keeper_probe_32bit 2>&1) || status=$?
  case $status in
    0) echo "$keeper_wine32" ;;
    3) echo "$reason, so Wine cannot run $1 (i386)" >&2; return 1 ;;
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
    keeper_wine_end_all
    rm -rf "$WINEPREFIX"
  fi
  local loader=$keeper_wine64
  keeper_32bit_runs && loader=$keeper_wine32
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

# A process's key, "PID.TICKS": its id and the time it started, in clock ticks since the
# machine's boot, which no later process of the same id shares.
keeper_process_key() {  # PID
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  # The fields after the program's name, which may hold spaces; the start time is the 22nd.
  read -ra fields <<<"${stat##*) }"
  echo "$1.${fields[19]}"
}

# Each run of a Windows program has a key, that of its script's process, and a folder
# beside the prefix BASE that it runs in, BASE.runs/KEY, for what it makes for itself (a
# copy of the prefix, a drive D:). The programs that the run starts carry
# KEEPER_WINE_RUN=KEY in their environment (keeper_run_marker), and so does every process
# they start, Wine passing its environment on; the script and its tools never do. So the
# run, or the next one beside BASE where it was killed (a test's time-out sends SIGKILL,
# which no trap sees), ends its processes and no one else's.
keeper_run_marker=()
keeper_wine_run_folder() {  # BASE
  echo "$1.runs/$(keeper_process_key $$)"
}

# Ends the run of FOLDER and removes the folder: every Wine process in the run's own
# prefix, FOLDER/prefix, where it has one; then, with SIGKILL, each process left that
# carries the run's marker: in a prefix that others share, each program of the run; after
# the end of a prefix of the run's own, those that no Wine server knows, such as, under
# emulation, a child that qemu forked for a start and that hung in qemu's own locks before
# its exec, which would keep the run's output open, and whoever reads it (CTest) waiting
# until its time-out. A Wine server and Wine's own programs of C:\windows\system32 (services.exe,
# explorer.exe and the like) are left to end by themselves once no other program uses
# them: in a prefix that runs share with other programs they may serve those.
keeper_wine_end_run() {  # FOLDER
  local key=${1##*/} environ pid exe command
  [ -n "$key" ] || return 0
  if [ -d "$1/prefix" ]; then
    (export WINEPREFIX=$1/prefix; keeper_wine_end_all)
  fi
  for environ in $(grep -lzxF "KEEPER_WINE_RUN=$key" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/} pid=${pid%/environ}
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    case ${exe##*/} in wineserver*) continue ;; esac
    command=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")
    [[ ${command,,} != 'c:\windows\system32\'* ]] || continue
    # One that has ended since it was listed is passed over: its id may be another's now.
    grep -qzxF "KEEPER_WINE_RUN=$key" "$environ" 2>/dev/null || continue
    echo "wine-run: ending process $pid, left by the run $key: $command" >&2
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$1"
}

# Ends each run beside BASE whose script is gone, and removes what it made. The caller
# holds BASE's lock, which runs beside it take before they make their folders.
keeper_wine_end_dead_runs() {  # BASE
  local folder key
  for folder in "$1.runs"/*; do
    key=${folder##*/}
    [[ $key =~ ^[0-9]+\.[0-9]+$ ]] && [ -d "$folder" ] || continue
    [ "$(keeper_process_key "${key%%.*}")" = "$key" ] || keeper_wine_end_run "$folder"
  done
}

# Makes a fresh copy of the prefix BASE (creating BASE first, once) in the folder of this
# script's run and prints its path; the caller ends the run (keeper_wine_end_run). Runs
# that were killed are ended here first. Copies take turns with BASE's creation. The
# system's files, a gigabyte that nothing running changes, are hard links; the registry
# and the markers at the top, which Wine and these scripts write, are copies of their own.
keeper_wine_prefix_copy() (
  base=$1
  folder=$(keeper_wine_run_folder "$base") || exit 1
  copy=$folder/prefix
  mkdir -p "$(dirname "$base")"
  exec 8>"$base.lock"
  flock 8
  keeper_wine_prefix "$base" 8>&- || exit 1
  keeper_wine_end_dead_runs "$base"
  rm -rf "$folder"
  mkdir -p "$folder"
  if ! cp -al "$base/." "$copy/" ||
     ! find "$base" -maxdepth 1 -type f -exec cp --remove-destination -p {} "$copy/" \;; then
    rm -rf "$folder"
    exit 1
  fi
  echo "$copy"
)

# Ends every Wine process of the prefix in WINEPREFIX and waits until its Wine server has
# gone, so that the prefix can be removed or used afresh. Nothing to end is no failure.
keeper_wine_end_all() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  /usr/lib/wine/wineserver -w 2>/dev/null || true
}

# Wine takes the display scale from the prefix's LogPixels (96 unless set, 144 for 150 %).
# Written only when it changes, since a reg run costs a Wine start; Wine's 64-bit side
# writes it, which every prefix made here has and which never runs under emulation.
keeper_wine_log_pixels() {
  local marker=$WINEPREFIX/.keeper-log-pixels loader=$keeper_wine64
  [ "$(cat "$marker" 2>/dev/null)" != "$1" ] || return 0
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
  env "${keeper_run_marker[@]}" Xvfb -displayfd 3 -screen 0 "$((1280 * pixels_per_inch / 96))x$((1024 * pixels_per_inch / 96))x24" \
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
