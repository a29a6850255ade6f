#!/usr/bin/env bash
# Builds Korvela and starts it.
#   ./run.sh --simulated    starts the simulated device korvela-device and
#                           opens its line, whatever ports the machine has
#   ./run.sh /dev/ttyUSB0   opens that serial device
#   ./run.sh                opens the first serial port the system lists; with
#                           none present, as --simulated
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"
need_packages build-essential cmake qt6-base-dev qt6-serialport-dev qt6-tools-dev qt6-l10n-tools fonts-noto-cjk fonts-vlgothic qt6-translations-l10n

build="$here/build/normal"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target korvela korvela-device

simulated=
if [ "${1:-}" = "--simulated" ]; then
    simulated=asked
    shift
elif [ $# -gt 0 ] || [ -n "$("$build/app/korvela" --list-ports)" ]; then
    exec "$build/app/korvela" "$@"
fi

# Asked for, or no device named and no serial port present: a simulated
# device stands in.
work=$(mktemp -d)
# Korvela opens the device by a link of its own, so that a restarted device
# (korvela-device --link "$work/line") is followed.
"$build/tools/korvela-device" --link "$work/line" --log "$work/received.log" >"$work/path" 2>"$work/device.err" &
device=$!
trap 'kill "$device" 2>/dev/null; wait "$device" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -s "$work/path" ] && break
    sleep 0.05
done
line=$(head -n 1 "$work/path")
if [ -z "$line" ]; then
    echo "The simulated device did not start:" >&2
    cat "$work/device.err" >&2
    exit 1
fi
if [ -n "$simulated" ]; then
    echo "Started the simulated device korvela-device on $line ($work/line)."
else
    echo "No serial port found: started the simulated device korvela-device on $line ($work/line)."
fi
echo "It echoes every line, answers DUMP with a hex dump and BIN n with n raw bytes."
echo "What it receives is logged in $work/received.log while Korvela runs."
"$build/app/korvela" "$@" "$work/line"
