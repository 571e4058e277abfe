# What the bench scripts share; sourced after they have set $cli (velor-cli), $data and $here.

# A program folder with n generated examinees and no final scores yet, kept under $data for the
# next run.
generated_folder() {
    local n=$1 dir="$data/examinees-$1"
    if [[ ! -f $dir/.complete ]]; then
        rm -rf "$dir"
        mkdir -p "$dir"
        "$cli" --program-folder "$dir" install > /dev/null
        python3 "$here/make_examinees.py" "$dir" "$n"
        touch "$dir/.complete"
    fi
    echo "$dir"
}

# Seconds, user+system seconds and peak kilobytes of one command, as "wall cpu kb".
measure() {
    local report
    report=$(mktemp)
    /usr/bin/time -f "%e %U %S %M" -o "$report" "$@" > /dev/null
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$report"
    rm -f "$report"
}

# The median of the first numbers of the lines read.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
