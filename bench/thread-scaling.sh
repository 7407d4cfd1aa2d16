#!/usr/bin/env bash
# Thread scaling of the two 64-bar Texture renders, this build against a baseline, one render of each
# in turn so that both see the same load; prints the medians and each build's speed-up over 1 thread.
#   usage: bench/thread-scaling.sh NEW BASELINE [ROUNDS] [SOURCES]
#   SCALING_CORES  the cores N threads get, first N of the list (default 7-14, then all for more)
#   SCALING_THREADS thread counts (default "1 2 4 8 15")
set -euo pipefail
new=$1; base=$2; rounds=${3:-3}; src=${4:-/tmp/pf/demo sources}
first=${SCALING_CORES:-7}
counts=(${SCALING_THREADS:-1 2 4 8 15})
all=$(($(nproc) - 1))
cases=("grains|--set engine=Texture --set texMode=Grains --set texDensity=1 --set texSize=1"
       "stretch|--set engine=Texture --set texMode=Stretch --set texSize=1")
declare -A t
once() { # renderer, threads, case arguments...
  local r=$1 th=$2; shift 2
  local cores="$first-$((first + th - 1))"
  [ $((first + th - 1)) -gt "$all" ] && cores="0-$all"
  taskset -c "$cores" "$r" --slot "1=$src/Demo pad.wav" --slot "2=$src/Demo drums.wav" --slot "3=$src/Demo pluck.wav" \
    --seed 1 --bench 1 --threads "$th" "$@" --set "texLength=64 bars" | tail -n1 | sed -E 's/.*median ([0-9.]+) ms.*/\1/'
}
med() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
for ((r = 0; r < rounds; r++)); do
  for c in "${cases[@]}"; do
    name=${c%%|*}; read -ra args <<< "${c#*|}"
    for th in "${counts[@]}"; do
      t[base-$name-$th]+="$(once "$base" "$th" "${args[@]}") "
      t[new-$name-$th]+="$(once "$new" "$th" "${args[@]}") "
    done
  done
done
echo "| case | threads | baseline ms | x over 1 | new ms | x over 1 | new vs baseline |"
echo "| --- | --- | --- | --- | --- | --- | --- |"
for c in "${cases[@]}"; do
  name=${c%%|*}
  b1=$(med ${t[base-$name-${counts[0]}]}); n1=$(med ${t[new-$name-${counts[0]}]})
  for th in "${counts[@]}"; do
    b=$(med ${t[base-$name-$th]}); n=$(med ${t[new-$name-$th]})
    awk -v c="$name" -v th="$th" -v b="$b" -v n="$n" -v b1="$b1" -v n1="$n1" \
      'BEGIN { printf "| %s | %s | %.1f | %.2fx | %.1f | %.2fx | %.2fx |\n", c, th, b, b1 / b, n, n1 / n, b / n }'
  done
done
