#!/bin/sh
# Takes a screenshot of the program showing two fixture lists in list windows, on a private X
# display and with a private home folder (the user's own data is never touched).
#
#   tools/screenshot-fixture.sh [OUT.png] [BUILD_DIR]
#
# OUT.png defaults to listwindows.png, BUILD_DIR to build. SCREENSHOT may name the screenshot
# helper (default: ../shared/tools/screenshot beside the repository).
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-listwindows.png}
build=${2:-build}
case "$build" in /*) ;; *) build=$repo/$build ;; esac
shot=${SCREENSHOT:-$repo/../shared/tools/screenshot}

[ -f "$build/build.ninja" ] || cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target quilora test_listwindow

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
data=$home/.local/share
QT_QPA_PLATFORM=offscreen QUILORA_FIXTURE_DATABASE=$data/Quilora/QuiloraDatabase.qdb \
  "$build/bin/test_listwindow" --gtest_filter='ListWindowFixture.*' >/dev/null

HOME=$home XDG_DATA_HOME=$data XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
  "$shot" "$out" --wait 4 -- "$build/bin/quilora"
