#!/usr/bin/env bash
# Many small mods through the real program, whole process: a profile of N one-file mods loaded
# with /l and taken off with /da, for N and 2N (the ratio shows whether the cost is linear), and
# 100 one-file mods enabled into a Data/ folder of 20,000 files against the same into an empty
# Data/. Each figure is set beside cp -r and rm -r of the same mods folder on the same file
# system, the standard tools doing the copying and deleting these commands do.
# Usage: bench/bench_many_mods.sh [build folder] [work folder] [rounds] [mods]
set -euo pipefail

build=$(realpath "${1:-build}")
work=$(realpath -m "${2:-$build/bench-many}")
rounds=${3:-3}
mods=${4:-2000}
qvora=${QVORA:-$build/qvora}
[ -x "$qvora" ] && [ -x /usr/bin/time ] || { echo "missing $qvora or /usr/bin/time (run make bench)" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen

. "$(dirname "$0")/benchlib.sh"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# A game folder with $2 one-file mods (Mod00001 ... each adding Data/Mod00001.dat) and a
# profile naming them all; $3 files already in Data/.
make_game() {
  local game=$1 count=$2 present=$3
  rm -rf "$game"
  mkdir -p "$game/Data" "$game/MODS"
  for ((i = 1; i <= present; ++i)); do printf 'game %d\n' "$i" >"$game/Data/game$(printf %05d "$i").dat"; done
  : >"$game/all.qvp"
  for ((i = 1; i <= count; ++i)); do
    local name; name=Mod$(printf %05d "$i")
    mkdir -p "$game/MODS/$name/Data"
    printf 'mod %d\n' "$i" >"$game/MODS/$name/Data/$name.dat"
    echo "$name" >>"$game/all.qvp"
  done
  (cd "$game" && "$qvora" /da /x >/dev/null 2>&1) || true
}

# Loads and takes off the profile of $1 mods $rounds times; prints the medians.
bench_profile() {
  local count=$1 game=$work/game-$1 t=$work/t-$1
  make_game "$game" "$count" 0
  rm -rf "$t"; mkdir -p "$t"
  for ((round = 0; round < rounds; ++round)); do
    timed "$t/cp" "$t/mem" cp -r "$game/MODS" "$work/copy"
    timed "$t/rm" "$t/mem" rm -r "$work/copy"
    (cd "$game" && timed "$t/load" "$t/loadmem" "$qvora" /l all.qvp /x)
    [ "$(cat "$work/out")" = "$count" ] || { echo "/l printed $(cat "$work/out")" >&2; exit 1; }
    (cd "$game" && timed "$t/da" "$t/damem" "$qvora" /da /x)
    [ -z "$(ls -A "$game/Data")" ] || { echo "/da left files in $game/Data" >&2; exit 1; }
  done
  local load da cp rm
  load=$(median <"$t/load"); da=$(median <"$t/da"); cp=$(median <"$t/cp"); rm=$(median <"$t/rm")
  echo "$load" >"$work/load-$count"; echo "$da" >"$work/da-$count"
  echo "$cp" >"$work/cp-$count"; echo "$rm" >"$work/rm-$count"
  printf '%5d one-file mods: /l %.2f s (%.1f x cp -r %.2f s), /da %.2f s (%.1f x rm -r %.2f s), peak %d MiB\n' \
    "$count" "$load" "$(ratio "$load" "$cp")" "$cp" "$da" "$(ratio "$da" "$rm")" "$rm" \
    "$(( $(median <"$t/loadmem") / 1024 ))"
}

# 100 one-file mods into a Data/ that holds $1 files: the median of /l.
bench_crowded() {
  local present=$1 game=$work/crowded-$1 t=$work/tc-$1
  make_game "$game" 100 "$present"
  rm -rf "$t"; mkdir -p "$t"
  for ((round = 0; round < rounds; ++round)); do
    (cd "$game" && timed "$t/load" "$t/mem" "$qvora" /l all.qvp /x)
    (cd "$game" && "$qvora" /da /x >/dev/null)
  done
  median <"$t/load"
}

mkdir -p "$work"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, medians of $rounds"
bench_profile "$mods"
bench_profile $((mods * 2))
# The standard tools' own ratios show what the file system adds (a disk mounted with discard
# makes every freed block wait for the device, more so the more deletes queue up).
doubled() { ratio "$(cat "$work/$1-$((mods * 2))")" "$(cat "$work/$1-$mods")"; }
printf 'linearity, %d mods against %d (aim <= 2.2): /l %s x, /da %s x (cp -r %s x, rm -r %s x)\n' \
  $((mods * 2)) "$mods" "$(doubled load)" "$(doubled da)" "$(doubled cp)" "$(doubled rm)"
empty=$(bench_crowded 0)
crowded=$(bench_crowded 20000)
printf '100 one-file mods: into an empty Data/ %.2f s, into 20,000 files %.2f s: %s x (aim <= 1.2)\n' \
  "$empty" "$crowded" "$(ratio "$crowded" "$empty")"
