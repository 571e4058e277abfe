#!/usr/bin/env bash
# Batch scoring against the time the sqlite3 shell needs merely to read the same Answer and B2 rows,
# both sides timed in the same run, turn about, so a busy machine slows both alike.
#
#   bench/batch_score.sh [BUILD] [COUNT] [ROUNDS]       first scoring and re-scoring, with ratios
#   bench/batch_score.sh --memory [BUILD]               peak memory at 100 000 and 1 000 000 examinees
#
# The generated folders are kept under ${VELOR_BENCH_DATA:-/tmp/velor-bench} for the next run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
memory=0
if [[ ${1:-} == --memory ]]; then
    memory=1
    shift
fi
build=${1:-build}
count=${2:-100000}
rounds=${3:-3}
cli=$(realpath "$build/VELOR/velor-cli")
data=${VELOR_BENCH_DATA:-/tmp/velor-bench}
mkdir -p "$data"

for tool in sqlite3 python3 /usr/bin/time; do
    command -v "$tool" > /dev/null || { echo "batch_score.sh needs $tool" >&2; exit 2; }
done

source "$here/common.sh"

work=$(mktemp -d "$data/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

if ((memory)); then
    echo "load before: $(uptime)"
    for n in 100000 1000000; do
        source=$(generated_folder "$n")
        rm -rf "$work/f"
        cp -r "$source" "$work/f"
        read -r wall cpu kb < <(measure "$cli" --program-folder "$work/f" batch-score)
        read -r rwall rcpu rkb < <(measure "$cli" --program-folder "$work/f" batch-score)
        read -r swall scpu skb < <(measure sqlite3 "$source/DBVELOR.mdb" "SELECT * FROM Answer; SELECT * FROM B2;")
        printf '%8d examinees: peak %4d MB first scoring (%.1f s), %4d MB re-scoring (%.1f s); sqlite3 read %d MB\n' \
            "$n" $((kb / 1024)) "$wall" $((rkb / 1024)) "$rwall" $((skb / 1024))
    done
    echo "load after:  $(uptime)"
    exit 0
fi

source=$(generated_folder "$count")
echo "load before: $(uptime)"
: > "$work/read" && : > "$work/first" && : > "$work/again"
: > "$work/read.cpu" && : > "$work/first.cpu" && : > "$work/again.cpu"
for ((round = 1; round <= rounds; ++round)); do
    rm -rf "$work/f"
    cp -r "$source" "$work/f"
    sync
    read -r wall cpu _ < <(measure sqlite3 "$source/DBVELOR.mdb" "SELECT * FROM Answer; SELECT * FROM B2;")
    echo "$wall" >> "$work/read" && echo "$cpu" >> "$work/read.cpu"
    read -r wall cpu _ < <(measure "$cli" --program-folder "$work/f" batch-score)
    echo "$wall" >> "$work/first" && echo "$cpu" >> "$work/first.cpu"
    read -r wall cpu _ < <(measure "$cli" --program-folder "$work/f" batch-score)
    echo "$wall" >> "$work/again" && echo "$cpu" >> "$work/again.cpu"
done
echo "load after:  $(uptime)"
read_s=$(median < "$work/read") && read_c=$(median < "$work/read.cpu")
for kind in first again; do
    s=$(median < "$work/$kind") && c=$(median < "$work/$kind.cpu")
    name=$([[ $kind == first ]] && echo "first scoring" || echo "re-scoring   ")
    awk -v n="$count" -v name="$name" -v s="$s" -v r="$read_s" -v c="$c" -v rc="$read_c" 'BEGIN {
        printf "batch-score %d, %s: %.2f s against the sqlite3 read %.2f s = %.2fx (cpu %.2f s / %.2f s = %.2fx)\n",
               n, name, s, r, s / r, c, rc, c / rc }'
done
