#!/bin/sh
# Writes the seed corpora of the fuzz targets into DIR (one folder per target), from the program's
# own writers: the blank answer workbook, an answer file and a main database from a fresh program
# folder. The .xls seed is the capture tests' workbook (made by tests/capture/fixtures/make-xls.sh,
# which needs LibreOffice Calc); the hostile .xls that crashes FreeXL is left out, or every run
# would stop on it at once.
# usage: make-seeds.sh VELOR_CLI DIR
set -eu
cli=$1
out=$2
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
cp "$here/../tests/capture/fixtures/answers.xls" "$out/xls/answers.xls"
cp "$here/../tests/fixtures/hostile/backup-with-triggers.mdbB" "$out/backup/"
cp "$here/../tests/fixtures/hostile/backup-missing-tables.mdbB" "$out/backup/"
