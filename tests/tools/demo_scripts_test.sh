#!/usr/bin/env bash
# The demo's scripts under the Wine session of the test run: the viewer's own
# windows captured (not the screen), a file the viewer cannot show ends the
# demo with the reason and kelvra-open's exit code, thumbnail-sheet refuses to
# run without a Wine prefix.
# Usage: tests/tools/demo_scripts_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
root=$1 work=$2
failures=0
check() {  # what, condition...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
rm -rf "$work" && mkdir -p "$work"

# A demo leaves its viewer open for the user to close (the non-FITS one
# signals it to end). Left running, it would outlive this test: the next
# test's Kelvra.exe would hand its start to it and end, and it would store
# the demo's placement whenever it closed. Each demo's viewer is closed as a
# user closes it and waited for; taskkill says 128 once no Kelvra.exe runs.
close_viewer() {
  local status deadline=$((SECONDS + 60))
  while :; do
    "$root/scripts/wine-run" taskkill /im Kelvra.exe >/dev/null 2>&1
    status=$?
    [ $status -eq 128 ] && break
    if [ $SECONDS -ge $deadline ]; then
      echo "FAIL: the demo's viewer did not end (taskkill: $status)"
      failures=$((failures + 1))
      break
    fi
    sleep 0.1
  done
  "$root/scripts/wine-run" reg delete 'HKLM\Software\Corvane\Kelvra\Pos' /f >/dev/null 2>&1
}

printf 'a text file, not FITS\n' >"$work/notes.fits"
"$root/scripts/demo-session" "$work/notes.fits" "$work" >"$work/out" 2>"$work/err"
status=$?
close_viewer
check "a non-FITS file ends the demo with kelvra-open's code 6 (got $status)" test $status -eq 6
check "the reason is given: $(tr '\n' '|' <"$work/err")" \
  grep -q 'notes.fits: not a FITS file (it does not begin with the SIMPLE identifier)' "$work/err"
check "no screenshot of a viewer without the image" test ! -e "$work/viewer.png"

"$root/scripts/demo-session" "$root/samples/crab-nebula.fits" "$work" >"$work/out" 2>"$work/err"
status=$?
close_viewer
check "the demo of the sample succeeds (got $status: $(tr '\n' '|' <"$work/err"))" test $status -eq 0
check "it names the image in the viewer's title" grep -q 'Kelvra - crab-nebula.fits - 177 X 177 : 16 BPP' "$work/out"
size=$(identify -format '%wx%h' "$work/viewer.png" 2>/dev/null)
screen=$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
# The placement puts the main window at 560 x 520 with a 190-pixel header window below.
check "the screenshot holds the viewer's windows only ($size, screen $screen)" test "$size" = 560x710
check "the contact sheet is made" test -s "$work/thumbnail-sheet.png"

message=$(env -u WINEPREFIX "$root/scripts/thumbnail-sheet" "$work" 2>&1)
status=$?
check "thumbnail-sheet without WINEPREFIX exits 2 (got $status)" test $status -eq 2
check "and says how to run it: $message" grep -q 'WINEPREFIX is not set; run it inside a Wine session' <<<"$message"

exit $((failures > 0))
