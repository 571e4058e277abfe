#!/bin/sh
# A tour of every window under a real window manager: starts VELOR under Xvfb and Openbox at
# 1366x768, once in a light skin and once in a dark one, opens each window from the keyboard and
# the mouse as a user would, and saves a screenshot of the whole screen at each step, with a list
# of every frame's place (frames.txt), so that title bars, overlaps and clipping can be checked.
#
#   scripts/window-tour.sh [BUILD_DIR] [OUT_DIR]      (defaults: build, window-tour)
#
# Needs xvfb, openbox, xdotool, x11-utils and imagemagick.
set -eu

build=$(cd "${1:-build}" && pwd)
out=${2:-window-tour}
mkdir -p "$out"
out=$(cd "$out" && pwd)
velor="$build/VELOR/velor"
cli="$build/VELOR/velor-cli"
display=:${TOUR_DISPLAY:-91} # a display number
frames="$out/frames.txt"
: >"$frames"

step() { sleep "${TOUR_PAUSE:-2}"; }

# The active window's frame: its client area grown by the frame the window manager reports.
record() {
    name=$1
    import -display "$display" -window root "$out/$name.png"
    win=$(xdotool getactivewindow 2>/dev/null || true)
    if [ -n "$win" ]; then
        geometry=$(xwininfo -display "$display" -id "$win" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}')
        extents=$(xprop -display "$display" -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
        echo "$name client(x y w h)=$geometry frame(left right top bottom)=$extents" >>"$frames"
    fi
}

# A click at a point of the active window, in its client area's own pixels.
click() { xdotool mousemove --window "$(xdotool getactivewindow)" "$1" "$2" click 1; step; }
# The main window's menu column, from the top: register, test, keying, lookup, group reports,
# answer sheet, examinee file, settings, about, update, exit (client pixels of a 732x556 window).
# The main window is brought forward first: a closed window leaves no window active.
menu() {
    main=$(xdotool search --onlyvisible --name '^VELOR$' | head -1)
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    xdotool mousemove --window "$main" 640 $((39 + $1 * 476 / 10)) click 1
    step
}
key() { xdotool key --clearmodifiers "$@"; step; }
type_code() { xdotool type --delay 150 "$1"; key Return; }

for skin in ${TOUR_SKINS:-1 7}; do
    folder=$(mktemp -d)
    "$cli" --program-folder "$folder" install >/dev/null
    "$cli" --program-folder "$folder" register --code 41 --first-name "زهرا" --last-name "محمدي" --gender "زن" \
        --age 30 --marital "مجرد" --education "ليسانس" --inpatient "غير بستري" --group A >/dev/null
    answers=$(printf '12%.0s' $(seq 1 87))1
    "$cli" --program-folder "$folder" store-answers 41 --answers "$answers" >/dev/null
    printf '%s\r\n' "$skin" >"$folder/skin/skin.txt"

    Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    DISPLAY=$display openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
    export DISPLAY=$display
    "$velor" --program-folder "$folder" >"$out/velor-$skin.log" 2>&1 &
    program=$!
    sleep 4
    record "skin$skin-01-main"

    menu 0 && record "skin$skin-02-registration"
    menu 7 && record "skin$skin-03-settings"
    menu 1 && type_code 41 && record "skin$skin-04-test-window" && key alt+F4
    menu 3 && record "skin$skin-05-lookup" && key alt+F4
    menu 4 && record "skin$skin-06-group-reports" && key alt+F4
    menu 5 && record "skin$skin-07-answer-sheet" && key alt+F4
    menu 6 && record "skin$skin-08-file-window" && key alt+F4
    menu 8 && record "skin$skin-09-about" && key alt+F4
    menu 9 && step && record "skin$skin-10-update" && key alt+F4
    # Keying: the scoring window, its examinee, quick scoring, which opens the profile; the
    # profile's print command opens the report preview.
    menu 2 && record "skin$skin-11-scoring"
    scoring=$(xdotool getactivewindow)
    click 1187 75 && record "skin$skin-12-code-question" && type_code 41 && record "skin$skin-12-scoring-examinee"
    click 1187 34 && type_code 41 && record "skin$skin-13-validity-note"
    key Return && step && record "skin$skin-14-profile"
    click 146 684 && step && record "skin$skin-15-report-preview" && key alt+F4
    key Escape && record "skin$skin-16-scoring-again"
    xdotool windowactivate --sync "$scoring" key --clearmodifiers alt+F4 || true
    step
    record "skin$skin-17-main-again"
    menu 10 && record "skin$skin-18-exit"
    key Escape && record "skin$skin-19-exit-cancelled"

    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    kill "$wm" "$xvfb" 2>/dev/null || true
    wait "$wm" "$xvfb" 2>/dev/null || true
    rm -rf "$folder"
done
echo "screenshots and frames.txt in $out"
