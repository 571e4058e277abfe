#!/bin/sh
# Runs every fuzz target for SECONDS each (default 60) on corpora seeded by make-seeds.sh.
# Findings go to BUILD/fuzz-artifacts/; the run goes on to the next target and exits 1 at the end
# when any target found something.
# usage: run.sh BUILD VELOR_CLI [SECONDS]   (FUZZ_TARGETS="xls backup" runs only those)
set -u
build=$1
cli=$2
seconds=${3:-60}
here=$(cd "$(dirname "$0")" && pwd)
seeds="$build/fuzz-seeds"
corpora="$build/fuzz-corpora"
artifacts="$build/fuzz-artifacts"
rm -rf "$seeds"
"$here/make-seeds.sh" "$cli" "$seeds" "$build/fuzz/make_xls_seeds" || exit 1
VELOR_FUZZ_WRITE_SEEDS="$seeds/sealed_backup" "$build/fuzz/fuzz_sealed_backup" || exit 1
mkdir -p "$corpora" "$artifacts"

found=""
for target in ${FUZZ_TARGETS:-xlsx xls answer_file backup sealed_backup}; do
    mkdir -p "$corpora/$target"
    echo "== fuzz_$target for $seconds s"
    if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$target-" "$corpora/$target" "$seeds/$target" 2> "$build/fuzz-$target.log"; then
        found="$found $target"
        grep -E "ERROR|SUMMARY|Test unit written" "$build/fuzz-$target.log" | head -5
    fi
    grep -E "stat::number_of_executed_units|cov:" "$build/fuzz-$target.log" | tail -2
    crashes=$(ls "$artifacts" | grep -c "^$target-crash" || true)
    if [ "$crashes" -gt 0 ]; then
        echo "fuzz_$target: $crashes crashing inputs in $artifacts"
        case " $found " in *" $target "*) ;; *) found="$found $target" ;; esac
    fi
done
if [ -n "$found" ]; then
    echo "fuzzing found problems in:$found (logs in $build/fuzz-*.log, inputs in $artifacts)"
    exit 1
fi
echo "fuzzing found nothing"
