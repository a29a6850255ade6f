#!/usr/bin/env bash
# Makes the pictures of the windows again, from the real program, on a
# desktop of its own with a window manager (scripts/desktop_session.sh), so
# that each window shows with its frame as the operator sees it.
#   scripts/screenshots.sh
#       the README's pictures: docs/main-window.png, docs/line-menu.png,
#       docs/line-speed-menu.png, docs/byte-view.png, docs/arranged-dump.png
#       and docs/file-dialog.png, on a 1280x1024 screen, in the designed
#       Japanese. Run it after a change to the windows' looks.
#   scripts/screenshots.sh [--screen WIDTHxHEIGHT] [--scale N] [--language ja|en] FOLDER
#       the same pictures, and the whole screen (screen.png), into FOLDER: to
#       look at the windows on a small screen, at a scale, in English.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/packages.sh"
need_packages build-essential cmake qt6-base-dev qt6-serialport-dev qt6-tools-dev qt6-l10n-tools fonts-noto-cjk fonts-vlgothic qt6-translations-l10n
need_packages xvfb openbox x11-utils

screen=1280x1024
scale=1
language=ja
folder=
while [ $# -gt 0 ]; do
    case $1 in
        --screen) screen=$2; shift 2 ;;
        --scale) scale=$2; shift 2 ;;
        --language) language=$2; shift 2 ;;
        -*) echo "screenshots.sh: unknown option $1" >&2; exit 2 ;;
        *) folder=$1; shift ;;
    esac
done
case $language in
    ja) locale=C.UTF-8 ;;
    en) locale=en_US.UTF-8 ;;
    *) echo "screenshots.sh: --language takes ja or en" >&2; exit 2 ;;
esac
extra=(--whole-screen)
if [ -z "$folder" ]; then
    folder="$here/docs"
    extra=()
fi

build="$here/build/normal"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j6 --target korvela-screenshots
# The program speaks the locale's language: Japanese under C.UTF-8.
LC_ALL=$locale LANGUAGE= QT_SCALE_FACTOR=$scale \
    "$here/scripts/desktop_session.sh" "$screen" "$build/tools/korvela-screenshots" "${extra[@]}" "$folder"
echo "Wrote the pictures into $folder."
