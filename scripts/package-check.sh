#!/usr/bin/env bash
# CI's check of the Debian package, as a clinic would meet it: build it, let lintian, the desktop
# entry and AppStream checkers judge it, install it with apt, use it as an ordinary account (first
# start lays out the folder, register, answers, scoring, a report, the window shown under Xvfb),
# upgrade to a higher version built from the same tree and check the examinee scores the same, remove
# it and check the user's data stayed. Needs root (apt, useradd); run from the repository's root.
set -euo pipefail
build=${BUILD:-build}
user=velor-ci-clinician
step() { printf '\n== %s\n' "$*"; }

step "package"
make package
make package PACKAGE_VERSION=3.13.1
first=$build/velor_3.13_amd64.deb
second=$build/velor_3.13.1_amd64.deb
test -f "$first" && test -f "$second"
# The next run of `make package` builds the release version again.
cmake -S . -B "$build" -DVELOR_PACKAGE_VERSION= >/dev/null

step "lintian (no errors; warnings are listed in README)"
lintian --fail-on error "$first"

step "install"
# A copy left by an earlier run would make apt keep it instead of this build's package.
dpkg-query -W velor >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get remove -y velor
DEBIAN_FRONTEND=noninteractive apt-get install -y "./$first"
desktop-file-validate /usr/share/applications/example.velor.Velor.desktop
appstreamcli validate --no-net /usr/share/metainfo/example.velor.Velor.metainfo.xml

id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
as_user() { runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"; }
folder=$home/.local/share/velor
rm -rf "$folder"

step "first use as an ordinary account"
answers=$(python3 -c "print(('21' * 88)[:175])")
as_user velor-cli register --code 101 --first-name مريم --last-name احمدي --gender زن --age 34 \
    --marital مجرد --education ليسانس --inpatient "غير بستري" --group A
test -f "$folder/DBVELOR.mdb"
[ "$(stat -c %a "$folder")" = 700 ] && [ "$(stat -c %a "$folder/DBVELOR.mdb")" = 600 ] || {
    echo "the program folder or its main database can be read by other accounts"; exit 1; }
as_user velor-cli store-answers 101 --answers "$answers"
as_user velor-cli score 101 --json > /tmp/velor-score-before.json
as_user velor-cli report 101 --pdf "$home/report-101.pdf"
[ "$(stat -c %a "$home/report-101.pdf")" = 600 ] || { echo "the report can be read by other accounts"; exit 1; }
pdftotext "$home/report-101.pdf" - | grep -q 101

step "the window under Xvfb"
shown=$(as_user env VELOR_STAMP_FIRST_EXPOSE=1 timeout 60 xvfb-run -a velor)
echo "$shown" | grep -q '^exposed ' || { echo "the main window did not show"; exit 1; }

step "upgrade"
DEBIAN_FRONTEND=noninteractive apt-get install -y "./$second"
dpkg-query -W -f='${Version}\n' velor | grep -qx 3.13.1
as_user velor-cli score 101 --json > /tmp/velor-score-after.json
cmp /tmp/velor-score-before.json /tmp/velor-score-after.json

step "remove"
DEBIAN_FRONTEND=noninteractive apt-get remove -y velor
test -f "$folder/DBVELOR.mdb" || { echo "removing the package took the user's data"; exit 1; }
echo "package check passed"
