#!/usr/bin/env bash
# Runs a test binary with a window manager (openbox) on the display, as every desktop has one; on a virtual display
# of its own when there is none. A window manager already there is used as it is.
#   under_window_manager.sh <binary> [arguments...]
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

wm_runs() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*') && xprop -id "$check" >/dev/null 2>&1
}

if ! wm_runs; then
  command -v openbox >/dev/null || { echo "openbox is missing (scripts/setup installs it)" >&2; exit 1; }
  # Openbox's own defaults, whatever the user's configuration says.
  config=$(mktemp -d)
  XDG_CONFIG_HOME="$config" openbox --sm-disable >"$config/openbox.log" 2>&1 &
  wm=$!
  trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; rm -rf "$config"' EXIT
  for _ in $(seq 100); do wm_runs && break; sleep 0.1; done
  wm_runs || { echo "openbox did not start: $(cat "$config/openbox.log")" >&2; exit 1; }
fi
# Ended before ctest's own limit, so that the window manager never outlives the run on a shared display.
timeout -k 5 100 "$@"
