#!/usr/bin/env bash
# Builds Korvela and starts it.
#   ./run.sh /dev/ttyUSB0   opens that serial device
#   ./run.sh                opens the first serial port the system lists
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"
need_packages build-essential cmake qt6-base-dev qt6-serialport-dev fonts-noto-cjk

cmake -S "$here" -B "$here/build/normal" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build/normal" -j"$(nproc)" --target korvela
exec "$here/build/normal/app/korvela" "$@"
