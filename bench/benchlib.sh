# Shared by the whole-process benchmarks; sourced, with $work set to their work folder.

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int(NR / 2) + 1] }'; }
now() { date +%s%N; }

# Runs a command under /usr/bin/time after a sync; appends its seconds to $1 and its peak KiB
# to $2, and leaves its output in $work/out and $work/err.
timed() {
  local times=$1 peaks=$2; shift 2
  sync
  local start end
  start=$(now)
  /usr/bin/time -f %M -o "$work/peak" "$@" >"$work/out" 2>"$work/err" || {
    echo "failed: $*" >&2; cat "$work/out" "$work/err" >&2; exit 1; }
  end=$(now)
  echo "$(( (end - start) / 1000 ))e-6" | awk '{ printf "%.6f\n", $1 }' >>"$times"
  cat "$work/peak" >>"$peaks"
}
