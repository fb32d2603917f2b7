#!/usr/bin/env bash
# Opens the HTML report of the example and the HTML diff of the two fixture builds in headless
# Chromium: each page must load with no console message at all (the pages carry no script, so
# any message is a fault), its DOM must hold the page's sections, and a screenshot is saved.
#   render_html.sh REPORT_PROGRAM SOURCE_DIR SCREENSHOT_DIR
# Exit 77 (CTest's skip) only where Chromium is missing.
set -euo pipefail

report="$1"
source_dir="$2"
shots="$3"
chromium="${CHROMIUM:-/usr/bin/chromium}"
if [ ! -x "$chromium" ]; then
  echo "SKIPPED: Chromium is not installed at $chromium (scripts/install-deps installs it)"
  exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$shots"

browse() {  # browse PAGE EXTRA_ARGS... : runs Chromium on its own fresh profile
  local page="$1"
  shift
  local profile
  profile="$(mktemp -d "$work/profile.XXXXXX")"
  timeout 120 "$chromium" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --enable-logging=stderr --v=0 "$@" "file://$page"
}

failures=0
check() {  # check NAME PAGE SECTION_ID...
  local name="$1" page="$2"
  shift 2
  browse "$page" --dump-dom >"$work/$name.dom" 2>"$work/$name.log" || true
  if grep -q "CONSOLE" "$work/$name.log"; then
    echo "FAIL $name: console messages:"
    grep "CONSOLE" "$work/$name.log"
    failures=$((failures + 1))
  fi
  for id in "$@"; do
    if ! grep -q "id=\"$id\"" "$work/$name.dom"; then
      echo "FAIL $name: the rendered page has no section \"$id\""
      failures=$((failures + 1))
    fi
  done
  browse "$page" --screenshot="$shots/$name.png" --window-size=1200,1600 \
    >/dev/null 2>"$work/$name.shot.log" || true
  if [ ! -s "$shots/$name.png" ]; then
    echo "FAIL $name: no screenshot"
    failures=$((failures + 1))
  else
    echo "ok $name: $shots/$name.png"
  fi
}

# The check itself must see a console error where there is one.
printf '<!DOCTYPE html><html><body><script>console.error("x")</script></body></html>' \
  >"$work/broken.html"
browse "$work/broken.html" --dump-dom >/dev/null 2>"$work/broken.log" || true
if ! grep -q "CONSOLE" "$work/broken.log"; then
  echo "FAIL: the console check does not see a console error"
  failures=$((failures + 1))
fi

(cd "$source_dir/examples/Blinker" &&
  "$report" --format html --hide-file RamSizes_ToHide.txt \
    --devices "$source_dir/data/Devices.ini" --global MotorSpeed \
    Blinker.ppj Motor.mpas >"$work/report.html")
(cd "$source_dir/tests/fixtures/diff" &&
  "$report" --format html --hide-file old/RamSizes_ToHide.txt \
    --diff old/Blinker.lst new.json >"$work/diff.html")

check report-example "$work/report.html" header calls memory routines globals
check report-diff "$work/diff.html" header totals routines variables

exit $((failures > 0))
