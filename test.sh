#!/usr/bin/env bash
# Builds Korvela and runs every test: once in a normal build, where the
# widget tests then run again beside a busy loop on every core, and once with
# AddressSanitizer and UndefinedBehaviorSanitizer; then builds the libFuzzer
# targets with clang and runs each for a short while from its corpus.
#   ./test.sh          both builds and the fuzz targets
#   ./test.sh --quick  the normal build and its widget tests under load only
# Both first check that every tracked source is formatted as .clang-format
# says, and end by installing the normal build into a temporary folder,
# checking what landed, and building the Debian package.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"
need_packages build-essential cmake qt6-base-dev qt6-serialport-dev qt6-tools-dev qt6-l10n-tools fonts-noto-cjk fonts-vlgothic qt6-translations-l10n
need_packages desktop-file-utils appstream man-db groff-base libxml2-utils lintian
need_packages clang-format
# The window tests that place, raise and close windows run on a desktop of
# their own (scripts/desktop_session.sh): an X server and a window manager,
# which the test asks to close windows through the X library.
need_packages xvfb openbox x11-utils libxcb1-dev

# Every tracked source is as the checked-in .clang-format writes it; a
# difference names the file and line. Fix with clang-format -i.
(cd "$here" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror)

jobs=$(nproc)
run_build() {
    local dir=$1; shift
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELA_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    (cd "$dir" && ctest --output-on-failure -j"$(( jobs < 8 ? jobs : 8 ))")
}

run_build "$here/build/normal"

# The widget tests (label "widgets", tests/CMakeLists.txt) twice more while
# a busy loop keeps every core occupied: a test that waits on the model
# instead of the view, or a fixed time instead of an event, fails here and
# not now and then on somebody's busy machine. The loops end with the
# script, however it ends.
busy=()
stop_busy() {
    [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true
    busy=()
}
trap stop_busy EXIT
run_under_load() {
    local dir=$1 core
    for ((core = 0; core < jobs; core++)); do
        while :; do :; done &
        busy+=($!)
    done
    (cd "$dir" && ctest --output-on-failure -L widgets --repeat until-fail:2 -j"$(( jobs < 8 ? jobs : 8 ))")
    stop_busy
}
run_under_load "$here/build/normal"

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
        usr/share/korvela/translations/failure_en.qm
        usr/share/korvela/translations/korvela_en.qm
        usr/share/man/man1/korvela.1.gz
        usr/share/man/man1/korvela-device.1.gz
        usr/share/man/ja/man1/korvela.1.gz
        usr/share/man/ja/man1/korvela-device.1.gz
        usr/share/doc/korvela/copyright
        usr/share/doc/korvela/changelog.gz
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

    # Each page in both languages renders without a warning from groff. man
    # takes a page's language from its folder (the Japanese pages get groff's
    # Japanese line breaking); the output is UTF-8 whatever the caller's locale.
    local page warnings heading
    for page in man1/korvela man1/korvela-device ja/man1/korvela ja/man1/korvela-device; do
        case $page in
            ja/*) heading='終了ステータス' ;;
            *) heading='EXIT STATUS' ;;
        esac
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/$page.1.gz" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man $page: $warnings"
        LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/$page.1.gz" 2>/dev/null | grep -q "$heading" \
            || fail "man $page renders empty"
    done

    # Compressed as Debian wants: gzip -9 without the name and the time, so
    # that the same text gives the same package.
    local gz header
    for gz in "${files[@]}"; do
        [[ $gz == *.gz ]] || continue
        gzip -t "$root/$gz" || fail "$gz is not a gzip file"
        header=$(od -A n -t x1 -j 3 -N 6 "$root/$gz" | tr -d ' ')
        [ "$header" = 000000000002 ] || fail "$gz was not compressed with gzip -9n (header $header)"
    done

    # The copyright file carries the licence of LICENSE, word for word.
    local licence
    licence=$(awk 'BEGIN { RS = ""; FS = "\n" }
        $1 == "License: Expat" { for (i = 2; i <= NF; i++) { l = substr($i, 2); print (l == "." ? "" : l) } }' \
        "$root/usr/share/doc/korvela/copyright")
    [ "$licence" = "$(sed -n '/^Permission is hereby granted/,$p' "$here/LICENSE")" ] \
        || fail "the licence in the copyright file differs from LICENSE"

    local version release changes
    version=$(sed -n 's/^project(Korvela VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
    release=$(sed -n 's/^set(KORVELA_RELEASE_DATE \([0-9-]*\))$/\1/p' "$here/data/CMakeLists.txt")
    # The changelog's first entry is this version's, of its release date.
    changes="$root/changelog"
    zcat "$root/usr/share/doc/korvela/changelog.gz" >"$changes"
    [ "$(dpkg-parsechangelog -l "$changes" -S Version)" = "$version" ] \
        || fail "the changelog's first entry is not version $version"
    [ "$(date -u -d "$(dpkg-parsechangelog -l "$changes" -S Date)" +%F)" = "$release" ] \
        || fail "the changelog's first entry is not dated $release"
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
    for f in "Package: korvela" "Version: $version" fonts-noto-cjk fonts-vlgothic qt6-qpa-plugins qt6-translations-l10n libqt6widgets6 libqt6serialport6; do
        echo "$info" | grep -q -- "$f" || fail "the package's control lacks $f"
    done

    # lintian: no error but the maintainer's missing address, in the control
    # file and in the changelog's trailer (the project has no address yet).
    local tags errors
    tags=$(lintian --fail-on none --no-tag-display-limit "$deb" 2>"$root/lintian.err") \
        || fail "lintian did not run: $(cat "$root/lintian.err")"
    errors=$(echo "$tags" | grep '^E: ' \
        | grep -v -e '^E: korvela: malformed-contact Maintainer ' \
            -e '^E: korvela: bogus-mail-host-in-debian-changelog .* <> (for version ' || true)
    [ -z "$errors" ] || fail "lintian: $errors"
    echo "$tags" | grep -v '^E: ' | grep . || true
    echo "install check: installed files, entry, metainfo, manual pages, licence, changelog, command line and $(basename "$deb") (lintian) are in order"
}

check_install "$here/build/normal"
