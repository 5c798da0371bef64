#!/usr/bin/env bash
# The built Standalone on a private dummy JACK server: it must play through JACK, show its window (holding at
# least the editor's 712 x 560) and stay up for a few seconds, then quit cleanly, saving its state, when its
# window is asked to close as a user closes it. A crash or an early end fails the test. Then it starts once more
# with a settings file crowded with names, which it must keep aside and start without.
# Its settings live in a home of the test's own, whose audio settings choose JACK as a user would; the last
# state they hold is damaged (its size would ask for 2^64 - 1 bytes), which must restore nothing, not end it.
#   standalone_test.sh <Standalone executable> <x_window_tool> <work dir>
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source "$(dirname "$0")/host_test_common.sh"
app=$1
window_tool=$2
work=$3
log="$work/standalone.log"
rm -rf "$work" && mkdir -p "$work/home/.config"
export HOME="$work/home"
unset XDG_CONFIG_HOME
settings="$HOME/.config/Tavrinel.settings"
cat >"$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="filterState" val="-1.ABCDEFGH"/>
</PROPERTIES>
XML

start_jack "$(dirname "$work")" "$work/jackd.log"
hold_wm_atoms "$window_tool" "$work"

"$app" >"$log" 2>&1 &
standalone=$!
pids+=($standalone)

check_app() { alive "$standalone" || fail "the Standalone ended early: $(cat "$log")"; }

window=""
find_app_window() { check_app; window=$(visible_window '^Tavrinel$' '"Tavrinel"'); }
wait_until 20 find_app_window || fail "no window named Tavrinel appeared: $(cat "$log")"
size=""
big_enough() { check_app; size=$(window_size "$window") && at_least "$size" 712 560; }
wait_until 10 big_enough || fail "the Standalone's window is $size, smaller than the editor's 712 x 560"
echo "the Standalone shows a window of $size"

playing() { check_app; jack_ports 2>/dev/null | grep -qx 'Tavrinel:out_2'; }
wait_until 10 playing || fail "the Standalone has no outputs on the JACK server: $(jack_ports 2>&1)"

# Stays up, showing its window.
stays_up 3000 "$window" check_app "the Standalone"

# Closed as a user closes it: the application quits by itself and writes its state into the test's home.
close_as_a_user "$window_tool" "$window" "$standalone" "the Standalone" "$log"
! grep -qiE 'segmentation|abort|double free|corruption|assertion' "$log" || fail "the Standalone: $(cat "$log")"
grep -q 'name="filterState" val="[0-9]' "$settings" || fail "the Standalone did not save its state in the test's home"
echo "the Standalone quit cleanly"

# A settings file crowded with distinct names, which JUCE's reader takes in time growing with their square, is
# kept aside before JUCE reads it: the Standalone starts with its defaults.
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE'
  for i in $(seq 1000); do printf ' n%d=""' "$i"; done
  printf '/></PROPERTIES>\n'
} >"$settings"
crowded=$(cat "$settings")
"$app" >"$log" 2>&1 &
standalone=$!
pids+=($standalone)
wait_until 20 find_app_window || fail "with a crowded settings file no window named Tavrinel appeared: $(cat "$log")"
[ "$(cat "$settings.bad" 2>/dev/null)" = "$crowded" ] || fail "the crowded settings file was not kept aside as Tavrinel.settings.bad"
close_as_a_user "$window_tool" "$window" "$standalone" "the Standalone" "$log"
echo "the Standalone kept a crowded settings file aside and started with its defaults"
