#!/usr/bin/env bash
# Window figures of the game under Xvfb with SDL's software renderer: CPU of one core from
# 5 s to 15 s after start, peak RSS over those 15 s, and the CPU and wall time from start
# to the first picture saved in a window (--screenshot --after 0).
#   bash tools/draw_bench/window_figures.sh build/release/bin/quarzel [extra game options]
set -euo pipefail
game=${1:?path to the quarzel binary}
shift
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy
tick=$(getconf CLK_TCK)

cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$0" "$@" 2>/dev/null & pid=$!
  sleep 5; a=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
  sleep 10; b=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
  peak=$(awk "/VmHWM/ {print \$2}" /proc/$pid/status)
  kill $pid; wait $pid 2>/dev/null || true
  echo "cpu_percent $(awk -v a=$a -v b=$b -v t='"$tick"' "BEGIN {printf \"%.1f\", (b - a) / t / 10 * 100}")"
  echo "peak_rss_mb $(awk -v k=$peak "BEGIN {printf \"%.0f\", k / 1024}")"
' "$game" "$@"

xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/time -f "first_picture_wall_s %e
first_picture_cpu_s %U %S
first_picture_peak_rss_mb %M" "$game" --screenshot "$home/first.png" --after 0 "$@" 2>&1 |
  awk '/^first_picture_cpu_s/ {printf "first_picture_cpu_s %.2f\n", $2 + $3; next}
       /^first_picture_peak_rss_mb/ {printf "first_picture_peak_rss_mb %.0f\n", $2 / 1024; next}
       /^first_picture/ {print}'
