#!/usr/bin/env bash
# A day's reports of 1 000 scored examinees against one report written 1 000 times, both in one
# process and timed in the same run (bench/reports_bench.cpp).
#
#   bench/reports.sh [BUILD] [COUNT]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
count=${2:-1000}
cli=$(realpath "$build/VELOR/velor-cli")
data=${VELOR_BENCH_DATA:-/tmp/velor-bench}
mkdir -p "$data"
command -v sqlite3 > /dev/null || { echo "reports.sh needs sqlite3" >&2; exit 2; }
source "$here/common.sh"

work=$(mktemp -d "$data/reports.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$(generated_folder "$count")" "$work/f"
"$cli" --program-folder "$work/f" batch-score > /dev/null
# Every examinee tested on the one day the run asks for.
sqlite3 "$work/f/DBVELOR.mdb" "UPDATE IDE SET \"Date\" = '1403/05/20'"
"$build/bench/reports_bench" "$work/f" 1403/05/20
