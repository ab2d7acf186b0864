#!/usr/bin/env bash
# Enabling and disabling through the real program, whole process, against cp -r and rm -r of
# the same tree on the same file system, page cache warm, every step settled with sync first.
# Usage: bench/bench_cli.sh [build folder] [work folder] [rounds (5)]
# MODS="<files>:<folders>:<MiB> ..." chooses the mods timed (default: "10000:300:300 50000:1000:200").
# QVORA=<executable> times another build of the program (an older one, say) with the same trees.
# BASE=<executable> also times that build's /e and /d in the same rounds, alternating with this
# one on the same tree, and prints the ratio of the two medians (a change's cost, say).
# Prints median times, their ratios (the enable also against cp -r && sync, since it puts its
# copies on the disk before it says done), the program's peak memory and the time of a command
# on an empty game folder. The tools and the program take turns in going first.
set -euo pipefail

build=$(realpath "${1:-build}")
work=$(realpath -m "${2:-$build/bench-cli}")
rounds=${3:-5}
mods=${MODS:-10000:300:300 50000:1000:200}
qvora=${QVORA:-$build/qvora}
maketree=$build/bench/bench_make_tree
base=${BASE:-}
for tool in "$qvora" "$maketree" /usr/bin/time ${base:+"$base"}; do
  [ -x "$tool" ] || { echo "missing $tool (run make bench)" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

. "$(dirname "$0")/benchlib.sh"

# One mod: builds it, then alternates cp -r, rm -r, qvora /e and qvora /d for some rounds.
bench_mod() {
  local files=$1 folders=$2 mib=$3
  local game=$work/game-$files
  rm -rf "$game"
  mkdir -p "$game"
  (cd "$game" && "$qvora" /da /x >/dev/null 2>&1) || true
  "$maketree" "$game/MODS/Big" "$files" "$folders" "$mib"
  # Warm the page cache for the source tree.
  find "$game/MODS/Big" -type f -exec cat {} + >/dev/null
  local t=$work/t-$files
  rm -rf "$t"; mkdir -p "$t"
  tools() {
    timed "$t/cp" "$t/cpmem" cp -r "$game/MODS/Big" "$work/copy"
    timed "$t/rm" "$t/rmmem" rm -r "$work/copy"
    # What a copy costs once its data is on the disk too, as an enable's is before it says done.
    timed "$t/cpsync" "$t/cpsyncmem" sh -c 'cp -r "$1" "$2" && sync' sh "$game/MODS/Big" "$work/copy"
    timed "$t/rm2" "$t/rm2mem" rm -r "$work/copy"
  }
  programs() {
    (cd "$game" && timed "$t/enable" "$t/enmem" "$qvora" /e Big /x)
    [ "$(cat "$work/out")" = 1 ] || { echo "qvora /e printed $(cat "$work/out")" >&2; exit 1; }
    (cd "$game" && timed "$t/disable" "$t/dismem" "$qvora" /d Big /x)
    [ "$(cat "$work/out")" = 1 ] || { echo "qvora /d printed $(cat "$work/out")" >&2; exit 1; }
    [ "$(ls -A "$game")" = "$(printf 'MODS\nQVORA.ini')" ] || { echo "disable left files in $game" >&2; exit 1; }
    if [ -n "$base" ]; then
      (cd "$game" && timed "$t/base-enable" "$t/base-enmem" "$base" /e Big /x)
      (cd "$game" && timed "$t/base-disable" "$t/base-dismem" "$base" /d Big /x)
    fi
  }
  # The order alternates from round to round: a step right after a big delete pays for its
  # discards, whoever runs it.
  for ((round = 0; round < rounds; ++round)); do
    if ((round % 2 == 0)); then tools; programs; else programs; tools; fi
  done
  local cp cps rm en dis
  cp=$(median <"$t/cp"); cps=$(median <"$t/cpsync"); rm=$(median <"$t/rm"); en=$(median <"$t/enable"); dis=$(median <"$t/disable")
  printf '%d files in %d folders, %d MiB, median of %d rounds\n' "$files" "$folders" "$mib" "$rounds"
  awk -v e="$en" -v c="$cp" -v m="$(sort -n "$t/enmem" | tail -1)" \
    'BEGIN { printf "  enable %.2f x cp -r (aim <= 0.8): qvora /e %.3f s, cp -r %.3f s, peak %d MiB\n", e / c, e, c, m / 1024 }'
  awk -v e="$en" -v c="$cps" \
    'BEGIN { printf "  enable %.2f x cp -r && sync: cp -r && sync %.3f s\n", e / c, c }'
  awk -v d="$dis" -v r="$rm" -v m="$(sort -n "$t/dismem" | tail -1)" \
    'BEGIN { printf "  disable %.2f x rm -r (aim <= 0.6): qvora /d %.3f s, rm -r %.3f s, peak %d MiB\n", d / r, d, r, m / 1024 }'
  if [ -n "$base" ]; then
    local ben bdis
    ben=$(median <"$t/base-enable"); bdis=$(median <"$t/base-disable")
    awk -v e="$en" -v b="$ben" 'BEGIN { printf "  qvora /e %.3f s   base /e %.3f s   ratio %.2f\n", e, b, e / b }'
    awk -v d="$dis" -v b="$bdis" 'BEGIN { printf "  qvora /d %.3f s   base /d %.3f s   ratio %.2f\n", d, b, d / b }'
  fi
  rm -rf "$game" "$t"
}

rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# A command on an empty game folder (its settings file already written), median of 21.
empty=$work/empty
mkdir -p "$empty"
(cd "$empty" && "$qvora" /da /x >/dev/null 2>&1) || true
for ((i = 0; i < 21; ++i)); do
  start=$(now); (cd "$empty" && "$qvora" /da /x >/dev/null); end=$(now)
  echo $(( (end - start) / 1000 )) >>"$work/empty-times"
done
printf 'qvora /da /x on an empty game folder: median of 21 %.1f ms (aim < 40)\n' \
  "$(median <"$work/empty-times" | awk '{ print $1 / 1000 }')"

# A mods folder of 5,000 mods: a command reads and sorts them all.
many=$work/many
mkdir -p "$many/MODS"
(cd "$many" && "$qvora" /da /x >/dev/null 2>&1) || true
for ((i = 0; i < 5000; ++i)); do
  mkdir "$many/MODS/Mod $i"
  echo "$i" >"$many/MODS/Mod $i/file$i.txt"
done
: >"$work/many-times"; : >"$work/many-peaks"
for ((i = 0; i < 5; ++i)); do
  (cd "$many" && timed "$work/many-times" "$work/many-peaks" "$qvora" /e "Mod $i" /x)
done
printf 'qvora /e on a mods folder of 5,000 mods: median of 5 %.1f ms, peak %d MiB\n' \
  "$(median <"$work/many-times" | awk '{ print $1 * 1000 }')" "$(( $(sort -n "$work/many-peaks" | tail -1) / 1024 ))"
rm -rf "$many"

echo "load before the mods: $(uptime)"
for mod in $mods; do
  IFS=: read -r files folders mib <<<"$mod"
  bench_mod "$files" "$folders" "$mib"
done
echo "load after the mods: $(uptime)"
