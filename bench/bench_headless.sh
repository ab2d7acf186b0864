#!/usr/bin/env bash
# A command line without a window against the least a Qt program does: "qvora /da /x" on an
# empty game folder (offscreen) and a program that only starts a QCoreApplication and ends,
# alternated, each run a whole process. Prints both medians and their ratio (aim <= 1.3).
# Usage: bench/bench_headless.sh [build folder] [work folder] [rounds (21)]
set -euo pipefail

build=$(realpath "${1:-build}")
work=$(realpath -m "${2:-$build/bench-headless}")
rounds=${3:-21}
qvora=${QVORA:-$build/qvora}
minimal=$build/bench/minimal_coreapp
for tool in "$qvora" "$minimal" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool (run make bench)" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

. "$(dirname "$0")/benchlib.sh"

game=$work/game
rm -rf "$work"
mkdir -p "$game/MODS"
printf '[MODS FOLDER]\r\nName=MODS\r\n' >"$game/QVORA.ini"
# The first start makes the stores; the rounds time what every later start does.
(cd "$game" && "$qvora" /da /x >/dev/null 2>&1) || true
for ((round = 0; round < rounds; ++round)); do
  (cd "$game" && timed "$work/qvora" "$work/qvoramem" "$qvora" /da /x)
  [ "$(cat "$work/out")" = -1 ] || { echo "qvora /da printed $(cat "$work/out")" >&2; exit 1; }
  (cd "$game" && timed "$work/minimal" "$work/minimalmem" "$minimal")
done
q=$(median <"$work/qvora"); m=$(median <"$work/minimal")
awk -v q="$q" -v m="$m" -v r="$rounds" \
  'BEGIN { printf "qvora /da /x on an empty game folder %.2f x a bare QCoreApplication (aim <= 1.3): %.4f s against %.4f s, median of %d rounds\n", q / m, q, m, r }'
