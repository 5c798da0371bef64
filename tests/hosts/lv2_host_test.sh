#!/usr/bin/env bash
# The built LV2 bundle in real hosts: listed by lv2ls, described by lv2info with its ten parameters,
# and run by jalv against a private dummy JACK server while a short file is played through it.
#   lv2_host_test.sh <bundle.lv2> <jack_file_bridge> <work dir>
set -euo pipefail
bundle=$(cd "$1" && pwd)
bridge=$2
work=$3
uri="urn:keshware:tavrinel"
mkdir -p "$work"
export LV2_PATH=$(dirname "$bundle")

fail() { echo "FAIL: $*" >&2; exit 1; }

lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"
info=$(lv2info "$uri")
grep -qE '^\s*Name:\s+Tavrinel$' <<<"$info" || fail "lv2info shows no name Tavrinel"
ttl="$bundle/dsp.ttl"
grep -qF "file://$ttl" <<<"$info" || fail "lv2info does not read dsp.ttl"
for name in "Automatic Gain Compensation" "Link" "Bypass" "Input Gain" "Output Gain" "Effect Amount" \
            "Oversampling" "Clip" "Clip Mode" "Clip Softness"; do
  grep -qF "rdfs:label \"$name\" ;" "$ttl" || fail "parameter \"$name\" missing"
done

# A private JACK server, so nothing of the machine's is touched. Its name follows the work folder, not
# the process: JACK reclaims a dead server's registry entry only for the same name, and it has room for
# just eight, so a run that was killed must not cost a slot for good.
export JACK_DEFAULT_SERVER="tavrinel-test-$(printf '%s' "$work" | cksum | cut -d' ' -f1)"
export JACK_NO_AUDIO_RESERVATION=1
pids=()
cleanup() { # the client first, then the server it uses
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; wait "${pids[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || fail "jackd did not start: $(cat "$work/jackd.log")"

# jalv quits when its standard input ends; keep it open through a FIFO that this shell holds.
client="tavrinel_lv2"
rm -f "$work/jalv.in" && mkfifo "$work/jalv.in"
exec 3<>"$work/jalv.in"
jalv -n "$client" -x "$uri" <"$work/jalv.in" >"$work/jalv.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do jack_lsp 2>/dev/null | grep -q "^$client:audio_out_2$" && break; sleep 0.1; done
jack_lsp | grep -q "^$client:audio_out_2$" || fail "jalv did not start: $(cat "$work/jalv.log")"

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
