#!/usr/bin/env bash
# The built LV2 bundle in real hosts: listed by lv2ls, described by lv2info with its ten parameters,
# run by jalv against a private dummy JACK server while a short file is played through it, set to each
# oversampling choice through its scale point's value (the latency JACK reports shows the choice), and
# closed right after an oversampling change. jalv's generic GTK window is the one that sets parameters,
# so this needs a display; without one it runs itself under Xvfb.
#   lv2_host_test.sh <bundle.lv2> <jack_file_bridge> <work dir>
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 640x480x24" bash "$0" "$@"
fi
source "$(dirname "$0")/host_test_common.sh"
bundle=$(cd "$1" && pwd)
bridge=$2
work=$3
uri="urn:keshware:tavrinel"
mkdir -p "$work"
export LV2_PATH=$(dirname "$bundle")

lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"
info=$(lv2info "$uri")
grep -qE '^\s*Name:\s+Tavrinel$' <<<"$info" || fail "lv2info shows no name Tavrinel"
# With the system's LV2 vocabularies on the path, lv2info can name the plug-in's class.
classified=$(LV2_PATH="$LV2_PATH:/usr/lib/lv2" lv2info "$uri")
grep -qE '^\s*Class:\s+Distortion Plugin$' <<<"$classified" || fail "lv2info does not show a distortion plug-in"
grep -qE '^\s*Author (Email|Homepage):' <<<"$info" && fail "lv2info shows an author address: $(grep Author <<<"$info")"
ttl="$bundle/dsp.ttl"
grep -qF "file://$ttl" <<<"$info" || fail "lv2info does not read dsp.ttl"
for name in "Automatic Gain Compensation" "Link" "Bypass" "Input Gain" "Output Gain" "Effect Amount" \
            "Oversampling" "Clip" "Clip Mode" "Clip Softness"; do
  grep -qF "rdfs:label \"$name\" ;" "$ttl" || fail "parameter \"$name\" missing"
done

start_jack "$(dirname "$work")" "$work/jackd.log"

# jalv quits when its standard input ends; keep it open through a FIFO that this shell holds.
client="tavrinel_lv2"
rm -f "$work/jalv.in" && mkfifo "$work/jalv.in"
exec 3<>"$work/jalv.in"
jalv -n "$client" -x "$uri" <"$work/jalv.in" >"$work/jalv.log" 2>&1 &
pids+=($!)
ports_up() { jack_ports 2>/dev/null | grep -qx "$client:audio_out_2"; }
wait_until 20 ports_up || fail "jalv did not start: $(cat "$work/jalv.log")"

sox -q -n -r 48000 -c 2 -b 32 -e floating-point -t raw "$work/in.f32" synth 1 sine 440 sine 660 gain -9
"$bridge" "$client" "$work/in.f32" "$work/out.f32" || fail "the bridge could not run the file through jalv"

stat() { sox -t raw -r 48000 -c 2 -b 32 -e floating-point "$1" -n stat 2>&1 | awk -F: -v k="$2" '$1 ~ k {gsub(/ /,"",$2); print $2}'; }
in_rms=$(stat "$work/in.f32" "RMS.*amplitude")
out_rms=$(stat "$work/out.f32" "RMS.*amplitude")
out_max=$(stat "$work/out.f32" "Maximum amplitude")
[ "$(stat "$work/out.f32" "Samples read")" = "$(stat "$work/in.f32" "Samples read")" ] || fail "output length differs"
awk -v i="$in_rms" -v o="$out_rms" -v m="$out_max" 'BEGIN { exit !(o > i / 4 && o < i * 4 && m <= 1.0) }' \
  || fail "output level out of range: in rms $in_rms, out rms $out_rms, max $out_max"
echo "jalv processed the file: in rms $in_rms, out rms $out_rms, max $out_max"
kill "${pids[1]}" && wait "${pids[1]}" 2>/dev/null || true
unset 'pids[1]'

# Each oversampling choice through the value of its scale point, as a host's drop-down sends it.
# jalv's console cannot set the plug-in's parameters (they are LV2 parameters, not control ports);
# its generic GTK front end can, from the command line.
symbol="keshware_tavrinel_Oversampling"
start_gtk() { # start_gtk <value>: jalv with the generic window, oversampling set to the value
  jalv.gtk3 -g --jack-name="$client" -x -c "$symbol=$1" "$uri" >"$work/jalv.gtk.log" 2>&1 &
  gtk=$!
  pids+=($gtk)
  wait_until 10 ports_up || fail "jalv.gtk3 did not start: $(cat "$work/jalv.gtk.log")"
}
stop_gtk() { # stop_gtk: closes jalv as a user would and checks that it closed cleanly, within ten seconds
  kill -INT "$gtk"
  expect_clean_end "$gtk" 10 jalv.gtk3 "$work/jalv.gtk.log"
  ! grep -qiE 'double free|corruption|segmentation' "$work/jalv.gtk.log" || fail "jalv.gtk3: $(tail -5 "$work/jalv.gtk.log")"
}
latency() { jack_ports -l "$client:audio_out_1" | awk -F'[][ ]+' '/playback latency/ {print $5}'; }
at_choice() { got=$(latency); [ "$got" = "$want" ]; }

points=$(awk '/^plug:Oversampling$/ {p = 1} p && /^$/ {p = 0}
              p && /rdfs:label/ {sub(/.*rdfs:label "/, ""); sub(/".*/, ""); label = $0}
              p && /rdf:value/ {print label, $2}' "$ttl")
[ "$(wc -l <<<"$points")" -eq 5 ] || fail "Oversampling has no five scale points: $points"
while read -r label value; do
  case "$label" in Off) want=0 ;; 2x) want=49 ;; 4x) want=61 ;; 8x) want=65 ;; 16x) want=67 ;; *) fail "unknown choice $label" ;; esac
  start_gtk "$value"
  got=""
  wait_until 10 at_choice || true
  stop_gtk
  [ "$got" = "$want" ] || fail "scale point \"$label\" ($value) gives latency $got, not $want"
  echo "scale point \"$label\" ($value): latency $got"
done <<<"$points"

# Closed right after a change to 16x, while the plug-in may still be re-preparing on its own thread.
for delay in 0 0.02 0.05; do
  start_gtk 4
  sleep "$delay"
  stop_gtk
done
echo "jalv closed cleanly right after an oversampling change"
