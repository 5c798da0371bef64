#!/usr/bin/env bash
# The built Standalone under a window manager (openbox) that stalls while the Standalone opens, as one does
# while another window closes or the disk is slow: the window manager then answers the window's size requests
# late. The editor must open, stay and be saved at the size the settings chose (712 x 560, scale 0.99999), not
# at a size from a late answer. Each round starts on fresh settings.
#   standalone_wm_test.sh <Standalone executable> <x_window_tool> <work dir>
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source "$(dirname "$0")/host_test_common.sh"
app=$1
window_tool=$2
work=$3
rm -rf "$work" && mkdir -p "$work/home"
export HOME="$work/home"
unset XDG_CONFIG_HOME
export JACK_NO_START_SERVER=1 # no audio device is needed: ALSA's absence leaves the window as it is
plugin_settings="$HOME/.config/Keshware/Tavrinel/Tavrinel.settings"
rounds=3
stall_ms=300

command -v openbox >/dev/null || fail "openbox is not installed (scripts/setup installs it)"
# The display is the test's alone while it runs (ctest's display lock); the window manager ends with the test.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
pids+=($wm)
# Running once it names itself on the root window (an earlier test's stand-in may have left the property there).
wm_running() {
  alive "$wm" || return 1
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')
  [ -n "$id" ] && xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"'
}
wait_until 10 wm_running || fail "openbox did not start: $(cat "$work/openbox.log")"

saved_scale() { sed -n 's/.*name="uiScale" val="\([^"]*\)".*/\1/p' "$plugin_settings" 2>/dev/null; }

for round in $(seq 1 $rounds); do
  rm -rf "$HOME/.config"
  log="$work/standalone.$round.log"
  kill -STOP "$wm"
  "$app" >"$log" 2>&1 &
  standalone=$!
  pids+=($standalone)
  sleep "$(awk "BEGIN { print $stall_ms / 1000 }")"
  kill -CONT "$wm"

  check_app() { alive "$standalone" || fail "round $round: the Standalone ended early: $(cat "$log")"; }
  window=""
  find_app_window() { check_app; window=$(visible_window '^Tavrinel$' '"Tavrinel"'); }
  wait_until 30 find_app_window || fail "round $round: no window named Tavrinel appeared: $(cat "$log")
$(xwininfo -root -tree | grep -i tavrinel)
$(thread_report "$standalone")"
  # Past the save delay and any late answer of the window manager.
  stays_up 1500 "$window" check_app "the Standalone"
  size=$(window_size "$window")

  request_close "$window_tool" "$window" || fail "round $round: the Standalone's window takes no close request"
  expect_clean_end "$standalone" 30 "the Standalone" "$log"
  scale=$(saved_scale)
  echo "round $round: window $size, saved scale ${scale:-none}"
  awk -v s="$scale" 'BEGIN { exit !(s != "" && s > 0.99998 && s < 1.00001) }' \
    || fail "round $round: the editor was saved at scale ${scale:-none} (window $size), not at the opening 0.99999"
done
echo "the Standalone opened and was saved at its size in $rounds rounds"
