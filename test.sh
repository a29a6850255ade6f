#!/usr/bin/env bash
# Builds Korvela and runs every test: once in a normal build and once with
# AddressSanitizer and UndefinedBehaviorSanitizer; then builds the libFuzzer
# targets with clang and runs each for a short while from its corpus.
#   ./test.sh          both builds and the fuzz targets
#   ./test.sh --quick  the normal build only
# Both then install the normal build into a temporary folder and check what
# landed, and build the Debian package.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"
need_packages build-essential cmake qt6-base-dev qt6-serialport-dev qt6-tools-dev qt6-l10n-tools fonts-noto-cjk fonts-vlgothic
need_packages desktop-file-utils appstream man-db groff-base libxml2-utils

jobs=$(nproc)
run_build() {
    local dir=$1; shift
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELA_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    (cd "$dir" && ctest --output-on-failure -j"$(( jobs < 8 ? jobs : 8 ))")
}

run_build "$here/build/normal"
if [ "${1:-}" != "--quick" ]; then
    # Leaks inside the system's font and display libraries are not ours.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
    export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    run_build "$here/build/sanitize" -DKORVELA_SANITIZE=ON
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

    need_packages clang libclang-rt-14-dev
    "$here/scripts/fuzz.sh" 10
fi

# --- install check -------------------------------------------------------
# Installs the normal build as a distribution would (prefix /usr, into a
# temporary DESTDIR), checks the installed files and the installed programs'
# command lines, then builds the Debian package and looks inside it.
check_install() {
    local build=$1
    local root
    root=$(mktemp -d)
    trap 'rm -rf "$root"' RETURN
    fail() { echo "install check: $*" >&2; rm -rf "$root"; exit 1; }

    DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
    local files=(
        usr/bin/korvela
        usr/bin/korvela-device
        usr/share/applications/korvela.desktop
        usr/share/icons/hicolor/scalable/apps/korvela.svg
        usr/share/metainfo/korvela.metainfo.xml
        usr/share/korvela/translations/korvela_en.qm
        usr/share/man/man1/korvela.1
        usr/share/man/man1/korvela-device.1
    )
    local f
    for f in "${files[@]}"; do
        [ -s "$root/$f" ] || fail "$f was not installed"
    done
    local landed expected out status
    landed=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
    expected=$(printf '%s\n' "${files[@]}" | sort)
    [ "$landed" = "$expected" ] || fail "installed files differ from the list:"$'\n'"$(diff <(echo "$expected") <(echo "$landed"))"

    # A hint (two main categories: Utility and Development) is not a fault.
    out=$(desktop-file-validate "$root/usr/share/applications/korvela.desktop") || fail "desktop entry: $out"
    echo "$out" | grep -v ': hint: ' | grep -q . && fail "desktop entry: $out"
    grep -qx 'Exec=korvela' "$root/usr/share/applications/korvela.desktop" || fail "the entry does not start korvela"
    # The component's id is the program's name, as its desktop entry's: it has
    # no domain of its own for the reverse-domain form AppStream prefers.
    appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
        "$root/usr/share/metainfo/korvela.metainfo.xml" >/dev/null || fail "AppStream metainfo"
    xmllint --noout "$root/usr/share/icons/hicolor/scalable/apps/korvela.svg" || fail "the icon is not well-formed"

    local page warnings
    for page in korvela korvela-device; do
        warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man $page: $warnings"
        MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.1" 2>/dev/null | grep -q 'EXIT STATUS' || fail "man $page renders empty"
    done

    local version
    version=$(sed -n 's/^project(Korvela VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
    [ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/korvela" --version)" = "korvela $version" ] \
        || fail "korvela --version does not print $version"
    # The installed program reads its translations beside it.
    LC_ALL=en_US.UTF-8 "$root/usr/bin/korvela" --help | head -1 | grep -q '^Usage: korvela' \
        || fail "korvela --help is not English under en_US.UTF-8"
    LC_ALL=C.UTF-8 "$root/usr/bin/korvela" --help | head -1 | grep -q '^使い方: korvela' \
        || fail "korvela --help is not Japanese under C.UTF-8"
    [ "$("$root/usr/bin/korvela-device" --version)" = "korvela-device $version" ] \
        || fail "korvela-device --version does not print $version"
    set +e
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/korvela" --no-such-option 2>&1 >/dev/null)
    status=$?
    set -e
    [ "$status" -eq 2 ] || fail "an unknown option gave status $status, not 2"
    echo "$out" | grep -q -- '--no-such-option' || fail "an unknown option gave no message naming it"

    # The package holds the same files and declares what they need at run time.
    rm -f "$build"/korvela_*_amd64.deb
    out=$(cd "$build" && cpack -G DEB 2>&1) || fail "cpack: $out"
    local deb="$build/korvela_${version}_amd64.deb"
    [ -f "$deb" ] || fail "cpack made no $deb"
    local contents info
    contents=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./||' | sort)
    [ "$contents" = "$expected" ] || fail "the package holds other files:"$'\n'"$(diff <(echo "$expected") <(echo "$contents"))"
    info=$(dpkg-deb --info "$deb")
    for f in "Package: korvela" "Version: $version" fonts-noto-cjk fonts-vlgothic qt6-qpa-plugins libqt6widgets6 libqt6serialport6; do
        echo "$info" | grep -q -- "$f" || fail "the package's control lacks $f"
    done
    echo "install check: installed files, entry, metainfo, manual pages, command line and $(basename "$deb") are in order"
}

check_install "$here/build/normal"
