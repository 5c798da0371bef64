#!/usr/bin/env bash
# The built Standalone on a private dummy JACK server: it must play through JACK, show its window (holding at
# least the editor's 712 x 560) and stay up for a few seconds, then quit cleanly, saving its state, when its
# window is asked to close as a user closes it. A crash or an early end fails the test. Then it starts on settings
# files JUCE's reader would stall on, which it must keep aside and start without, about as fast as the first time;
# and on such files that can't be kept aside, which it must neither read nor write.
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

started=$(now_ms)
"$app" >"$log" 2>&1 &
standalone=$!
pids+=($standalone)

check_app() { alive "$standalone" || fail "the Standalone ended early: $(cat "$log")"; }

# close_on_a_quiet_display: closes the Standalone as a user does (close_as_a_user). JUCE reads X events when its
# connection has data, so an event Xlib had already queued meanwhile waits for the next one; on a user's display
# the pointer moves all the time, on this one nothing else happens. If the close is not taken within five seconds,
# the pointer moves over the window once.
close_on_a_quiet_display() {
  request_close "$window_tool" "$window" || fail "the Standalone's window takes no close request"
  if ! wait_until 5 eval "! alive $standalone"; then
    echo "the close waits for the next X event: the pointer moves over the window"
    xdotool mousemove --window "$window" 20 20 || true
  fi
  expect_clean_end "$standalone" 30 "the Standalone" "$log"
}

window=""
find_app_window() { check_app; window=$(visible_window '^Tavrinel$' '"Tavrinel"'); }
wait_until 20 find_app_window || fail "no window named Tavrinel appeared: $(cat "$log")"
first_start=$(( $(now_ms) - started ))
size=""
big_enough() { check_app; size=$(window_size "$window") && at_least "$size" 712 560; }
wait_until 10 big_enough || fail "the Standalone's window is $size, smaller than the editor's 712 x 560"
echo "the Standalone shows a window of $size, $first_start ms after its start"

playing() { check_app; jack_ports 2>/dev/null | grep -qx 'Tavrinel:out_2'; }
wait_until 10 playing || fail "the Standalone has no outputs on the JACK server: $(jack_ports 2>&1)"

# Stays up, showing its window.
stays_up 3000 "$window" check_app "the Standalone"

# Closed as a user closes it: the application quits by itself and writes its state into the test's home.
close_on_a_quiet_display
! grep -qiE 'segmentation|abort|double free|corruption|assertion' "$log" || fail "the Standalone: $(cat "$log")"
grep -q 'name="filterState" val="[0-9]' "$settings" || fail "the Standalone did not save its state in the test's home"
echo "the Standalone quit cleanly"

# start_on <what>: starts the Standalone on the settings file as it is and waits for its window; took is the time
# from the start to the window, in milliseconds.
took=0
start_on() {
  local started
  started=$(now_ms)
  "$app" >"$log" 2>&1 &
  standalone=$!
  pids+=($standalone)
  wait_until 20 find_app_window || fail "with $1 no window named Tavrinel appeared: $(cat "$log")"
  took=$(( $(now_ms) - started ))
}

properties() { printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>'; "$@"; printf '</PROPERTIES>\n'; }
entries() { seq "$1" | awk '{printf "<VALUE name=\"k%d\" val=\"1\"/>", $1}'; }
repeated() { awk -v text="$1" -v count="$2" 'BEGIN {for (i = 0; i < count; i++) printf "%s", text}'; }
distinct_names() { printf '<VALUE name="audioSetup" val='"'"'<DEVICESETUP'; seq "$1" -1 1 | awk '{printf " n%06x=\"\"", $1}'; printf "/>'/>"; }
long_value() { printf '<VALUE name="note" val="'; repeated x 4000000; repeated 'a&#65;' 4096; printf '"/>'; }
wide_device() { printf '<VALUE name="audioSetup"><DEVICESETUP audioOutputDeviceName="'; repeated "$(printf '\303\251')" 1000000; printf '"/></VALUE>'; }
many_channels() { printf '<VALUE name="audioSetup"><DEVICESETUP audioDeviceInChans="'; repeated 1 1000000; printf '"/></VALUE>'; }
one_crowded_entry() { printf '<VALUE'; seq 1000 | awk '{printf " n%d=\"\"", $1}'; printf '/>'; }

# Settings files JUCE's reader would take seconds over (names in its pool, entries it searches, references it
# copies the value for, XML held in a value it parses again, channel masks it reads in time growing with the
# square of their length) are kept aside before JUCE reads them: the Standalone starts with its defaults, about as
# fast as the first time.
limit=$(( 2 * first_start + 2000 ))
shapes=(
  "one entry crowded with 1,000 names:one_crowded_entry"
  "30,000 entries:entries 30000"
  "140,000 entries:entries 140000"
  "one value of 4 MB of text, then 4,096 references:long_value"
  "an audio setup of 250,000 distinct names in a value:distinct_names 250000"
  "an audio setup of a device name of a million characters outside ASCII:wide_device"
  "an audio setup of a million input channels:many_channels"
)
for shape in "${shapes[@]}"; do
  what=${shape%%:*}
  properties ${shape#*:} >"$settings"
  cp "$settings" "$work/crowded"
  start_on "a settings file of $what"
  cmp -s "$settings.bad" "$work/crowded" || fail "a settings file of $what was not kept aside as Tavrinel.settings.bad"
  [ "$took" -le "$limit" ] || fail "with a settings file of $what the window took $took ms (the first start $first_start ms)"
  close_on_a_quiet_display
  echo "a settings file of $what: kept aside, the window after $took ms"
  rm -f "$settings.bad"
done

# A file that can't be kept aside (every ".bad" name taken by a folder) is neither read nor written: a FIFO, which
# JUCE's reader would wait on for ever, and a crowded file stay as they are while the Standalone runs on its
# defaults.
for aside in .bad .bad-1 .bad-2 .bad-3 .bad-4; do mkdir "$settings$aside"; done
rm -f "$settings"
mkfifo "$settings"
folder_before=$(ls -l --time-style=+%s.%N "$HOME/.config")
start_on "a FIFO that can't be kept aside"
close_on_a_quiet_display
[ "$(ls -l --time-style=+%s.%N "$HOME/.config")" = "$folder_before" ] || fail "the Standalone touched a FIFO it could not keep aside: $(ls -l "$HOME/.config")"
echo "a FIFO that can't be kept aside: left as it is, the window after $took ms"

rm -f "$settings"
properties entries 30000 >"$settings"
folder_before=$(ls -l --time-style=+%s.%N "$HOME/.config")
start_on "a crowded settings file that can't be kept aside"
[ "$took" -le "$limit" ] || fail "with a crowded settings file that can't be kept aside the window took $took ms (the first start $first_start ms)"
close_on_a_quiet_display
[ "$(ls -l --time-style=+%s.%N "$HOME/.config")" = "$folder_before" ] || fail "the Standalone touched a crowded file it could not keep aside: $(ls -l "$HOME/.config")"
echo "a crowded file that can't be kept aside: left as it is, the window after $took ms"
