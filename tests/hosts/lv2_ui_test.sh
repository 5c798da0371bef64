#!/usr/bin/env bash
# The built LV2's own interface in a real host: jalv.gtk3 (the X11 UI embedded through suil's GTK 3 wrapper) on
# a private dummy JACK server. The UI must instantiate, its window must appear at 712 x 560 inside jalv's window
# and stay up for a few seconds with jalv running, and grow with the editor when its corner is dragged. Then jalv's
# window is given a wider and a taller shape from outside, as a window manager or the user gives it: the UI's window
# must fill the area jalv has for it, with the panel whole and centred in it (a picture of each shape stays in the
# work folder, letterbox-<W>x<H>.png). The editor's own resizes in an area jalv keeps, its corner dragged inward and
# Settings > Size "-", must shrink the panel inside the editor's chassis, never grow jalv's window nor hold it large
# (corner-inward-*.png, size-minus-*.png). Last, jalv is closed through its window, as a user closes it.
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
on_jack() { jack_ports | grep -qx "$client:audio_out_2"; }
wait_until 10 on_jack || fail "jalv's ports are not on the JACK server"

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

# The host's size. jalv's window set to another shape from outside: GTK gives the area under the menu bar to suil,
# which sets the UI's window to it. The editor takes that size whole and letterboxes its 712 x 560 panel into it:
# scaled by min(W / 712, H / 560) x 0.99999 and centred in whole pixels, the editor's chassis around it. Through
# the editor's aspect constrainer instead, a wide window cut the panel off at the bottom (Gain match, Clip and the
# gain readouts gone) and a tall one left it at the top over a black band.
parent_of() { xwininfo -children -id "$1" 2>/dev/null | awk '/Parent window id:/ {print $4}'; }
screen_position() { xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}'; }
relative_position() { xwininfo -id "$1" 2>/dev/null | awk '/Relative upper-left X/ {x = $4} /Relative upper-left Y/ {y = $4} END {print x "," y}'; }

# panel_place <w> <h> [<cw> <ch>]: where the editor puts its panel in a window of that size, when it chose the
# size cw x ch (by default the window's): "x y right bottom rule scale", right and bottom its far edges rounded up,
# rule the row of the dark line under its header (45 panel units down).
panel_place() {
  awk -v w="$1" -v h="$2" -v cw="${3:-$1}" -v ch="${4:-$2}" 'function up(v) { return v == int(v) ? v : int(v) + 1 }
    function fit(a, b) { return (a / 712 < b / 560 ? a / 712 : b / 560) * 0.99999 }
    BEGIN {
      s = fit(w, h) < fit(cw, ch) ? fit(w, h) : fit(cw, ch)
      x = int((w - 712 * s) / 2); y = int((h - 560 * s) / 2)
      printf "%d %d %d %d %d %.5f\n", x, y, up(x + 712 * s), up(y + 560 * s), int(y + 45 * s), s
    }'
}

# What a range line of x_window_tool capture ("x,y,w,h min r,g,b max r,g,b", or "x,y,w,h none") holds.
# in_colours <line> <lowest> <highest>: every colour of every pixel lies within the bounds; no pixel passes.
in_colours() {
  local word low high r0 g0 b0 r1 g1 b1
  read -r _ word low _ high <<<"$1"
  [ "$word" = none ] && return 0
  IFS=, read -r r0 g0 b0 <<<"$low"
  IFS=, read -r r1 g1 b1 <<<"$high"
  [ "$r0" -ge "$2" ] && [ "$g0" -ge "$2" ] && [ "$b0" -ge "$2" ] && [ "$r1" -le "$3" ] && [ "$g1" -le "$3" ] && [ "$b1" -le "$3" ]
}
has_dark() { local word low; read -r _ word low _ <<<"$1"; [ "$word" = min ] && [ "${low%%,*}" -le 15 ]; }
has_pink() { local word high; read -r _ word _ _ high <<<"$1"; [ "$word" = min ] && [ "${high%%,*}" -ge 150 ]; }

# letterboxed <W> <H> [<picture> [<CW>x<CH>]]: jalv's window is W x H, the UI's window fills jalv's area for it,
# and a picture of jalv's window (<picture>.png, by default letterbox-<W>x<H>.png) shows the panel where the editor
# puts it, fitted to the area or to the size CW x CH the editor chose, if smaller: the margins (all but a pixel
# along the panel's edges and the editor's resize corner, 18 pixels square) in the chassis's colours, each between
# 15 and 50: not black, not GTK's grey, no part of the panel; the rule under the header dark at both side edges;
# the Gain match LED, near the panel's bottom, lit at its place.
report=""
letterboxed() {
  check_jalv
  local size chosen=${4:-}
  size=$(window_size "$ui_window")
  [ "$size" = "$1x$2" ] || { report="jalv's window is $size"; return 1; }
  inner=$(innermost_window "$ui_window") || { report="no UI window"; return 1; }
  local id=${inner% *} area w h x y right bottom rule s ox oy jx jy
  area=$(parent_of "$id")
  [ "$(window_size "$area")" = "${inner#* }" ] && [ "$(relative_position "$id")" = "0,0" ] \
    || { report="the UI's window is ${inner#* }+$(relative_position "$id") in jalv's area of $(window_size "$area")"; return 1; }
  w=${inner#* } h=${inner##*x}
  w=${w%x*}
  read -r x y right bottom rule s < <(panel_place "$w" "$h" ${chosen:+"${chosen%x*}" "${chosen#*x}"})
  read -r ox oy < <(screen_position "$id")
  read -r jx jy < <(screen_position "$ui_window")
  ox=$((ox - jx)) oy=$((oy - jy))
  local led
  led=$(awk -v x=$((ox + x)) -v y=$((oy + y)) -v s="$s" 'BEGIN { printf "%d,%d,%d,%d", x + 233 * s, y + 514 * s, 10 * s + 1, 10 * s + 1 }')
  local regions=(
    "$ox,$oy,$((x - 1)),$h" "$((ox + right + 1)),$oy,$((w - right - 1)),$((h - 18))"
    "$ox,$oy,$w,$((y - 1))" "$ox,$((oy + bottom + 1)),$((w - 18)),$((h - bottom - 1))"
    "$((ox + x + 1)),$((oy + rule)),3,2" "$((ox + right - 5)),$((oy + rule)),3,2" "$led")
  local lines i
  mapfile -t lines < <("$window_tool" capture "$ui_window" "$work/${3:-letterbox-$1x$2}.png" "${regions[@]}")
  report="the panel should be at $x,$y to $right,$bottom (scale $s) in the UI's ${w}x$h window, at $ox,$oy in jalv's:
  left, right, top and bottom margins, the rule's ends, the LED:
$(printf '    %s\n' "${lines[@]}")"
  [ ${#lines[@]} -eq 7 ] || { report="no picture of jalv's window: $report"; return 1; }
  for i in 0 1 2 3; do
    in_colours "${lines[i]}" 15 50 || { report="a margin is not the chassis: $report"; return 1; }
  done
  has_dark "${lines[4]}" && has_dark "${lines[5]}" || { report="the rule under the header does not reach the panel's edges: $report"; return 1; }
  has_pink "${lines[6]}" || { report="the Gain match LED is not at its place: $report"; return 1; }
}

xdotool mousemove 1270 1015 # nothing hovered, no tooltip in the pictures
for shape in 1000x700 1200x760 830x900; do
  xdotool windowsize "$ui_window" "${shape%x*}" "${shape#*x}"
  wait_until 10 letterboxed "${shape%x*}" "${shape#*x}" || fail "jalv's window at $shape: $report
$(xwininfo -tree -id "$ui_window")"
  echo "jalv's window at $shape: the UI's window fills jalv's area at ${inner#* }, the panel whole and centred ($work/letterbox-$shape.png)"
done

# The editor's own resizes in an area jalv keeps. Its corner, dragged inward from a wide window: the drag starts
# from the panel as shown (858 x 675 in 1240 x 675), so 200 pixels left and 30 up ask for 658 x 518, the width
# leading; jalv's window keeps its size (GTK does not shrink it) and no longer holds a larger minimum. Started from
# the editor's whole size (1240 x 675), the drag asked for more at each step: jalv grew to 1240 x 969 and could
# not be made smaller than 1040 x 843.
# The UI's window stays over jalv's area, and the editor letterboxes the size it chose into it.
ui_origin() { xwininfo -id "${inner% *}" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}'; }
xdotool windowsize "$ui_window" 1240 700
wait_until 10 letterboxed 1240 700 || fail "jalv's window at 1240x700: $report"
read -r ux uy < <(ui_origin)
xdotool mousemove $((ux + 1237)) $((uy + 672)) mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove_relative -- -20 -3; sleep 0.05; done
xdotool mouseup 1
xdotool mousemove 1270 1015
wait_until 10 letterboxed 1240 700 corner-inward-1240x700 658x518 || fail "after the corner was dragged inward: $report
$(xwininfo -tree -id "$ui_window")"
echo "the corner dragged inward in jalv's 1240 x 700: the panel is 658 x 518, letterboxed; jalv's window stays $(window_size "$ui_window") ($work/corner-inward-1240x700.png)"
xdotool windowsize "$ui_window" 700 560
wait_until 10 letterboxed 700 560 || fail "jalv's window can't be made 700 x 560 after the drag: $report"

# Settings > Size "-": the editor asks for 641 x 504 (0.96 down to 0.9); GTK keeps jalv's window, the margin around
# the smaller panel is the editor's chassis, not GTK's grey, and the host does not undo the step.
click_panel() { # click_panel <panel x> <panel y> <chosen WxH>: a click at a point of the panel as the editor shows it
  local px py right bottom rule s
  read -r px py right bottom rule s < <(panel_place 700 535 "${3%x*}" "${3#*x}")
  read -r ux uy < <(ui_origin)
  xdotool mousemove "$(awk -v o=$((ux + px)) -v v="$1" -v s="$s" 'BEGIN { printf "%d", o + v * s }')" \
                    "$(awk -v o=$((uy + py)) -v v="$2" -v s="$s" 'BEGIN { printf "%d", o + v * s }')" click 1
  sleep 0.3
}
click_panel 61 23 700x535  # the settings button
click_panel 476 205 700x535 # Size "-"
click_panel 589 152 641x504 # the sheet's close button, where the smaller panel has it
xdotool mousemove 1270 1015
wait_until 10 letterboxed 700 560 size-minus-700x560 641x504 || fail "after Settings > Size -: $report
$(xwininfo -tree -id "$ui_window")"
echo "Settings > Size - in jalv's 700 x 560: the panel is 641 x 504 in the editor's chassis ($work/size-minus-700x560.png)"
! grep -q 'reported min size' "$log" || fail "jalv's GTK holds a natural size below the minimum: $(grep 'reported min size' "$log" | head -2)"

# Closed as a user closes it: jalv then ends cleanly, by itself.
close_as_a_user "$window_tool" "$ui_window" "$jalv" "jalv.gtk3" "$log"
! grep -qiE 'suil error|failed|error:|X Window System error|X Error|critical|segmentation|abort|double free|corruption' "$log" \
  || fail "jalv.gtk3 reports a problem: $(cat "$log")"
echo "jalv closed cleanly"
