#!/usr/bin/env bash
# The examinees on a local PostgreSQL server against the same examinees in the program folder's
# file, both sides timed in the same run, turn about, so a busy machine slows both alike:
# batch-score (first scoring and re-scoring) and the lookup window's reads (open, name filter), made
# through the window's own models by bench/listing_times.
#
#   bench/server.sh [BUILD] [COUNT] [ROUNDS]
#
# The server is a durable throw-away cluster (scripts/pg-test-server.sh --durable), stopped at the
# end. The generated folder is shared with bench/batch_score.sh under ${VELOR_BENCH_DATA:-/tmp/velor-bench}.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
count=${2:-100000}
rounds=${3:-3}
cli=$(realpath "$build/VELOR/velor-cli")
listing=$(realpath "$build/bench/listing_times")
data=${VELOR_BENCH_DATA:-/tmp/velor-bench}
mkdir -p "$data"

for tool in python3 /usr/bin/time; do
    command -v "$tool" > /dev/null || { echo "server.sh needs $tool" >&2; exit 2; }
done

source "$here/common.sh"
source_dir=$(generated_folder "$count")

work=$(mktemp -d "$data/server.XXXXXX")
state="$work/pg.state"
cleanup() {
    bash "$here/../scripts/pg-test-server.sh" stop "$state" || true
    rm -rf "$work"
}
trap cleanup EXIT
bash "$here/../scripts/pg-test-server.sh" start "$state" --durable
value() { sed -n "s/^$1=//p" "$state" | head -n 1; }
host=$(value host) && bindir=$(value bindir)
export PGPASSFILE=$(value passfile)
unset PGPASSWORD
# admin STATEMENT [DATABASE]: as the superuser, in the "postgres" database unless another is named.
admin() { "$bindir/psql" -X -q -h "$host" -U postgres -d "${2:-postgres}" -v ON_ERROR_STOP=1 -c "$1" > /dev/null; }

echo "load before: $(uptime)"
: > "$work/file.first" && : > "$work/file.again" && : > "$work/server.first" && : > "$work/server.again"
for ((round = 1; round <= rounds; ++round)); do
    rm -rf "$work/file" "$work/server"
    cp -r "$source_dir" "$work/file"
    cp -r "$source_dir" "$work/server"
    admin "DROP DATABASE IF EXISTS velor_bench WITH (FORCE)"
    admin "CREATE DATABASE velor_bench OWNER velor TEMPLATE template0 ENCODING 'UTF8'"
    printf 'host = %s\nport = 5432\ndatabase = velor_bench\nuser = velor\n' "$host" > "$work/server/server.ini"
    "$cli" --program-folder "$work/server" install --server > /dev/null
    "$cli" --program-folder "$work/server" migrate-to-server > /dev/null
    # The benchmark's own database: its visibility map lets the scans read the indexes alone.
    admin "VACUUM ANALYZE" velor_bench
    sync
    measure "$cli" --program-folder "$work/file" batch-score >> "$work/file.first"
    measure "$cli" --program-folder "$work/server" batch-score >> "$work/server.first"
    measure "$cli" --program-folder "$work/file" batch-score >> "$work/file.again"
    measure "$cli" --program-folder "$work/server" batch-score >> "$work/server.again"
    "$listing" "$work/file" 21 >> "$work/file.listing"
    "$listing" "$work/server" 21 >> "$work/server.listing"
done
echo "load after:  $(uptime)"
for kind in first again; do
    f=$(median < "$work/file.$kind") && s=$(median < "$work/server.$kind")
    name=$([[ $kind == first ]] && echo "first scoring" || echo "re-scoring   ")
    awk -v n="$count" -v name="$name" -v f="$f" -v s="$s" 'BEGIN {
        printf "batch-score %d, %s: server %.2f s against the file %.2f s = %.2fx (target 3x)\n", n, name, s, f, s / f }'
done
median_of() { awk -v c="$1" '{ print $c }' "$2" | median; }
fo=$(median_of 1 "$work/file.listing") && so=$(median_of 1 "$work/server.listing")
ff=$(median_of 2 "$work/file.listing") && sf=$(median_of 2 "$work/server.listing")
fg=$(median_of 3 "$work/file.listing") && sg=$(median_of 3 "$work/server.listing")
awk -v n="$count" -v fo="$fo" -v so="$so" -v ff="$ff" -v sf="$sf" -v fg="$fg" -v sg="$sg" 'BEGIN {
    printf "lookup window %d, open:   server %.2f ms against the file %.2f ms = %.2fx (target 2x)\n", n, so, fo, so / fo
    printf "lookup window %d, filter: server %.2f ms against the file %.2f ms = %.2fx (target 2x)\n", n, sf, ff, sf / ff
    printf "  of the opening, the grid alone: server %.2f ms against the file %.2f ms\n", sg, fg }'
