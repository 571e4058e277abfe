#!/bin/sh
# Writes the seed corpora of the fuzz targets into DIR (one folder per target), from the program's
# own writers: the blank answer workbook, an answer file and a main database from a fresh program
# folder, and .xls workbooks from make_xls_seeds (built beside the fuzz targets).
# usage: make-seeds.sh VELOR_CLI DIR XLS_SEED_WRITER
set -eu
cli=$1
out=$2
xls_seeds=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$out/xlsx" "$out/xls" "$out/answer_file" "$out/backup"
"$cli" --program-folder "$work/folder" install > /dev/null
"$cli" blank-workbook "$out/xlsx/blank.xlsx" > /dev/null
cp "$work/folder/Logo.skn" "$out/answer_file/staging.VELOR"
cp "$work/folder/DBVELOR.mdb" "$out/backup/main.mdbB"
# The main database is also an answer file's neighbour worth mutating from, and the reverse.
cp "$work/folder/DBVELOR.mdb" "$out/answer_file/main.mdb"
cp "$work/folder/Logo.skn" "$out/backup/staging.skn"
"$xls_seeds" "$out/xls"
cp "$here/../tests/fixtures/hostile/backup-with-triggers.mdbB" "$out/backup/"
cp "$here/../tests/fixtures/hostile/backup-missing-tables.mdbB" "$out/backup/"
