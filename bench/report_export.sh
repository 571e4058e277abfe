#!/usr/bin/env bash
# The Word document and the PDF of one profile report against one quick scoring of the same examinee,
# each a whole velor-cli run, turn about in the same run, in processor and wall time.
#
#   bench/report_export.sh [BUILD] [ROUNDS]      (each measure: five runs of the command)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
rounds=${2:-9}
cli=$(realpath "$build/VELOR/velor-cli")
command -v /usr/bin/time > /dev/null || { echo "report_export.sh needs /usr/bin/time" >&2; exit 2; }
data=${VELOR_BENCH_DATA:-/tmp/velor-bench}
mkdir -p "$data"
source "$here/common.sh"

work=$(mktemp -d "$data/report.XXXXXX")
trap 'rm -rf "$work"' EXIT
folder=$work/f
"$cli" --program-folder "$folder" install > /dev/null
"$cli" --program-folder "$folder" register --code 12 --first-name "مريم" --last-name "رضايي" --gender "زن" \
    --age 34 --marital "متأهل" --education "ليسانس" --inpatient "غير بستري" --group B > /dev/null
answers=$(python3 -c "import random; random.seed(3); print(''.join(random.choice('12') for _ in range(175)))")
"$cli" --program-folder "$folder" store-answers 12 --answers "$answers" > /dev/null
"$cli" --program-folder "$folder" score 12 > /dev/null

# Five runs per measure, since one scoring takes a few hundredths of a second, near the clock's step.
run() {
    local args
    case $1 in
    score) args="score 12" ;;
    docx) args="report 12 --docx $work/report.docx" ;;
    pdf) args="report 12 --pdf $work/report.pdf" ;;
    esac
    measure sh -c 'for i in 1 2 3 4 5; do "$0" --program-folder "$1" $2 > /dev/null 2>&1; done' "$cli" "$folder" "$args"
}

for kind in score docx pdf; do run "$kind" > /dev/null; done # warm the file cache
load_before=$(uptime)
for ((round = 1; round <= rounds; ++round)); do
    for kind in score docx pdf; do
        read -r wall cpu _ < <(run "$kind")
        echo "$wall" >> "$work/$kind.wall" && echo "$cpu" >> "$work/$kind.cpu"
    done
done
echo "load before: $load_before"
echo "load after:  $(uptime)"
sw=$(median < "$work/score.wall") && sc=$(median < "$work/score.cpu")
for kind in docx pdf; do
    w=$(median < "$work/$kind.wall") && c=$(median < "$work/$kind.cpu")
    awk -v k="$kind" -v n="$rounds" -v w="$w" -v c="$c" -v sw="$sw" -v sc="$sc" 'BEGIN {
        printf "report --%s against score, median of %d, per run: cpu %.3f s / %.3f s = %.2fx, wall %.3f s / %.3f s = %.2fx\n",
               k, n, c / 5, sc / 5, c / sc, w / 5, sw / 5, w / sw }'
done
