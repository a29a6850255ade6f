#!/usr/bin/env bash
# Makes the README's pictures of the windows again, from the real
# program, offscreen: docs/main-window.png, docs/line-menu.png,
# docs/line-speed-menu.png, docs/byte-view.png, docs/arranged-dump.png and
# docs/file-dialog.png. Run it
# after a change to the windows' looks.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/packages.sh"
need_packages build-essential cmake qt6-base-dev qt6-serialport-dev qt6-tools-dev qt6-l10n-tools fonts-noto-cjk fonts-vlgothic qt6-translations-l10n

build="$here/build/normal"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j6 --target korvela-screenshots
# The pictures show the designed Japanese whatever the locale.
LC_ALL=C.UTF-8 LANGUAGE= QT_QPA_PLATFORM=offscreen "$build/tools/korvela-screenshots" "$here/docs"
echo "Wrote $here/docs/main-window.png, line-menu.png, line-speed-menu.png, byte-view.png, arranged-dump.png and file-dialog.png."
