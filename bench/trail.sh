#!/usr/bin/env bash
# What the audit trail adds to batch scoring: bench/trail_bench on 100 000 generated examinees.
#
#   bench/trail.sh [BUILD] [COUNT] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
count=${2:-100000}
rounds=${3:-3}
cli=$(realpath "$build/VELOR/velor-cli")
data=${VELOR_BENCH_DATA:-/tmp/velor-bench}
mkdir -p "$data"
source "$here/common.sh"
"$build/bench/trail_bench" "$(generated_folder "$count")" "$rounds"
