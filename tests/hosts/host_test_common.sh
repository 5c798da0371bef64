# Shared by the host test scripts (sourced): failing, waiting, the processes a test starts, a private JACK
# server, and windows on the display. Every process started through here ends with the script, also on failure.

fail() { echo "FAIL: $*" >&2; exit 1; }

now_ms() { date +%s%3N; }

# wait_until <seconds> <command...>: runs the command every 50 ms until it succeeds; fails after the time.
# Polling rather than fixed sleeps: a loaded machine may take many times longer than an idle one.
wait_until() {
  local end=$(( $(now_ms) + $1 * 1000 ))
  shift
  until "$@"; do
    [ "$(now_ms)" -lt "$end" ] || return 1
    sleep 0.05
  done
}

alive() { kill -0 "$1" 2>/dev/null; }

# stop_process <pid>: asks it to end, and ends it after five seconds if it has not.
stop_process() {
  alive "$1" || { wait "$1" 2>/dev/null || true; return 0; }
  kill "$1" 2>/dev/null || true
  wait_until 5 eval "! alive $1" || kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# thread_report <pid>: where a process's threads wait, for a test that gives up on it (their stacks too, when
# gdb is installed).
thread_report() {
  local t
  for t in /proc/"$1"/task/*; do
    echo "  thread $(basename "$t") $(cat "$t/comm" 2>/dev/null): state $(awk '{print $3}' "$t/stat" 2>/dev/null), waits in $(cat "$t/wchan" 2>/dev/null)"
  done
  if command -v gdb >/dev/null; then
    gdb -p "$1" -batch -ex "thread apply all bt" 2>/dev/null | grep -E '^(Thread|#)' | head -100
  fi
}

# The processes a test started, ended in reverse order (the clients first, then the server they use).
pids=()
cleanup() {
  local ids=("${!pids[@]}") i
  for ((i = ${#ids[@]} - 1; i >= 0; i--)); do
    stop_process "${pids[${ids[i]}]}"
  done
  pids=()
}
trap cleanup EXIT

# start_jack <folder> <log>: a private dummy JACK server, so nothing of the machine's is touched. Its name
# follows the folder, not the process: JACK reclaims a dead server's registry entry only for the same name,
# and it has room for just eight, so a run that was killed must not cost a slot for good. The JACK tests of
# one build share the folder and so the name, and ctest runs them one at a time.
start_jack() {
  export JACK_DEFAULT_SERVER="tavrinel-test-$(printf '%s' "$1" | cksum | cut -d' ' -f1)"
  export JACK_NO_AUDIO_RESERVATION=1
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >"$2" 2>&1 &
  pids+=($!)
  wait_until 10 eval 'jack_ports >/dev/null 2>&1' || fail "jackd did not start: $(cat "$2")"
}

# jack_ports [jack_lsp arguments...]: the server's ports. jack_lsp can deadlock in its own jack_client_close
# (libjack waits on a lock its other thread holds, seen about once in fifteen runs), which would hang the test
# until ctest kills it and leaves its server running; a stuck one is ended after two seconds and counts as a
# failed look, so the polling callers simply look again.
jack_ports() { timeout -k 1 2 jack_lsp "$@"; }

# The window system, through xdotool and xwininfo, and x_window_tool for what a window manager would do.
# hold_wm_atoms <x_window_tool> <folder>: gives the display the atoms a window manager brings, for as long as the
# test runs (see WindowManagerAtoms.h); before the toolkit under test starts, which reads them once.
hold_wm_atoms() {
  "$1" atoms >"$2/atoms.out" 2>&1 &
  pids+=($!)
  wait_until 10 grep -qx ready "$2/atoms.out" || fail "x_window_tool atoms: $(cat "$2/atoms.out")"
}
# request_close <x_window_tool> <id>: the close button of the window's frame, clicked.
request_close() { "$1" close "$2"; }

# visible_window <name pattern> [class pattern]: the first viewable window whose name (and class) match.
visible_window() {
  local ids id
  ids=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) || return 1
  for id in $ids; do
    [ -z "${2:-}" ] || xprop -id "$id" WM_CLASS 2>/dev/null | grep -qE "$2" || continue
    echo "$id"
    return 0
  done
  return 1
}
window_size() { xwininfo -id "$1" 2>/dev/null | awk '/^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print w "x" h}'; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# innermost_window <id>: the id and size of the deepest window inside it (the first such), e.g. "0x40000d 712x560".
innermost_window() {
  xwininfo -tree -id "$1" 2>/dev/null | awk '
    /^ +0x[0-9a-f]+ / {
      match($0, /^ +/); depth = RLENGTH
      if (match($0, /[0-9]+x[0-9]+\+/) && depth > best) { best = depth; id = $1; size = substr($0, RSTART, RLENGTH - 1) }
    }
    END { if (id != "") print id, size; else exit 1 }'
}
# at_least <WxH> <W> <H>: whether the size is at least W x H.
at_least() { local w=${1%x*} h=${1#*x}; [ -n "$w" ] && [ -n "$h" ] && [ "$w" -ge "$2" ] && [ "$h" -ge "$3" ]; }

# stays_up <milliseconds> <window> <check command> <what>: the window stays viewable for the time, while the
# check (which fails the test itself when the process misbehaves) keeps passing.
stays_up() {
  local end=$(( $(now_ms) + $1 ))
  while [ "$(now_ms)" -lt "$end" ]; do
    "$3"
    viewable "$2" || fail "$4's window went away"
    sleep 0.1
  done
}

# expect_clean_end <pid> <seconds> <what> <log>: the process, asked to end, ends by itself within the time, with
# status 0. It is the last process the test started.
expect_clean_end() {
  wait_until "$2" eval "! alive $1" || fail "$3 did not end: $(tail -5 "$4")
$(thread_report "$1")"
  local status=0
  wait "$1" || status=$?
  unset 'pids[-1]'
  [ "$status" -eq 0 ] || fail "$3 ended with status $status: $(cat "$4")"
}

# close_as_a_user <x_window_tool> <window> <pid> <what> <log>: the frame's close button, clicked; the process
# must then end cleanly (expect_clean_end, 30 s).
close_as_a_user() {
  request_close "$1" "$2" || fail "$4's window takes no close request"
  expect_clean_end "$3" 30 "$4" "$5"
}
