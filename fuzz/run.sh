#!/bin/sh
# Runs every fuzz target for SECONDS each (default 60) on corpora seeded by make-seeds.sh.
# Findings go to BUILD/fuzz-artifacts/; the run goes on to the next target and exits 1 at the end
# when any target found something.
# usage: run.sh BUILD VELOR_CLI [SECONDS]
set -u
build=$1
cli=$2
seconds=${3:-60}
here=$(cd "$(dirname "$0")" && pwd)
seeds="$build/fuzz-seeds"
corpora="$build/fuzz-corpora"
artifacts="$build/fuzz-artifacts"
rm -rf "$seeds"
"$here/make-seeds.sh" "$cli" "$seeds" || exit 1
mkdir -p "$corpora" "$artifacts"

found=""
for target in xlsx xls answer_file backup; do
    mkdir -p "$corpora/$target"
    echo "== fuzz_$target for $seconds s"
    # FreeXL is known to crash on crafted files (the program reads .xls only in its reader
    # process); the .xls target goes on after each crash and counts them.
    extra=""
    [ "$target" = xls ] && extra="-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1"
    # shellcheck disable=SC2086
    if ! "$build/fuzz/fuzz_$target" $extra -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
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
