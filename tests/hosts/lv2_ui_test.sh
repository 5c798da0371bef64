#!/usr/bin/env bash
# The built LV2's own interface in a real host: jalv.gtk3 (the X11 UI embedded through suil's GTK 3 wrapper) on
# a private dummy JACK server. The UI must instantiate, its window must appear at 712 x 560 inside jalv's window
# and stay up for a few seconds with jalv running, and grow with the editor when its corner is dragged; then jalv
# is closed through its window, as a user closes it.
# jalv failing early, crashing, printing an X error or a UI failure fails the test; X errors of the UI's own
# connection, which GTK would drop silently, are printed by x_error_probe, loaded into jalv.
#   lv2_ui_test.sh <bundle.lv2> <x_window_tool> <x_error_probe library> <work dir>
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source "$(dirname "$0")/host_test_common.sh"
bundle=$(cd "$1" && pwd)
window_tool=$2
probe=$3
work=$4
uri="urn:keshware:tavrinel"
client="tavrinel_ui"
log="$work/jalv.log"
rm -rf "$work" && mkdir -p "$work/home"
export LV2_PATH=$(dirname "$bundle")
# The plug-in's settings (its saved window size among them) stay in the test's own home.
export HOME="$work/home"
unset XDG_CONFIG_HOME

start_jack "$(dirname "$work")" "$work/jackd.log"
hold_wm_atoms "$window_tool" "$work"

LD_PRELOAD="$probe" jalv.gtk3 --jack-name="$client" -x "$uri" >"$log" 2>&1 &
jalv=$!
pids+=($jalv)

# Anything jalv says about a failed UI or an X error, or its end.
check_jalv() {
  ! grep -qiE 'suil error|failed|error:|X Window System error|X Error|critical|segmentation|abort' "$log" \
    || fail "jalv.gtk3 reports a problem: $(cat "$log")"
  alive "$jalv" || fail "jalv.gtk3 ended early: $(cat "$log")"
}

ui_window=""
find_ui() { check_jalv; ui_window=$(visible_window '^Tavrinel$' '"jalv') ; }
wait_until 20 find_ui || fail "no jalv window named Tavrinel appeared: $(cat "$log")"
grep -qF "UI:           $uri:UI" "$log" || fail "jalv did not pick the plug-in's own UI: $(cat "$log")"

# The plug-in's window is the innermost one, at the editor's default size; jalv's frame adds its menu bar.
inner=""
ui_shown() { check_jalv; inner=$(innermost_window "$ui_window") && [ "${inner#* }" = "712x560" ] && viewable "${inner% *}"; }
wait_until 10 ui_shown || fail "the UI is not a viewable 712 x 560 window inside jalv's: ${inner:-none}
$(xwininfo -tree -id "$ui_window")"
outer=$(window_size "$ui_window")
w=${outer%x*} h=${outer#*x}
[ "$w" -ge 712 ] && [ "$w" -le 752 ] && [ "$h" -ge 560 ] && [ "$h" -le 660 ] \
  || fail "jalv's window is $outer, not the UI's 712 x 560 in a frame with a menu bar"
echo "jalv shows the UI at ${inner#* } in a window of $outer"

# Stays up, showing the UI.
stays_up 3000 "${inner% *}" check_jalv "the UI"
jack_lsp | grep -qx "$client:audio_out_2" || fail "jalv's ports are not on the JACK server"

# The editor's corner, dragged 100 pixels wider: jalv's window grows with the editor, and the host's natural
# size for it follows (GTK warns "reported min size ... and natural size ..." where it stays below).
read -r ux uy < <(xwininfo -id "${inner% *}" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}')
xdotool mousemove $((ux + 709)) $((uy + 557)) mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove_relative -- 10 8; sleep 0.05; done
xdotool mouseup 1
grown() { check_jalv; inner=$(innermost_window "$ui_window") && at_least "${inner#* }" 800 620 && at_least "$(window_size "$ui_window")" 800 620; }
wait_until 10 grown || fail "dragging the editor's corner did not grow jalv's window: $(window_size "$ui_window"), the UI ${inner#* }"
! grep -q 'reported min size' "$log" || fail "jalv's GTK holds a natural size below the minimum: $(grep 'reported min size' "$log" | head -2)"
echo "dragging the editor's corner grows jalv's window to $(window_size "$ui_window"), the UI to ${inner#* }"

# Closed as a user closes it: jalv then ends cleanly, by itself.
close_as_a_user "$window_tool" "$ui_window" "$jalv" "jalv.gtk3" "$log"
! grep -qiE 'suil error|failed|error:|X Window System error|X Error|critical|segmentation|abort|double free|corruption' "$log" \
  || fail "jalv.gtk3 reports a problem: $(cat "$log")"
echo "jalv closed cleanly"
