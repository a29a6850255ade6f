#!/usr/bin/env bash
# Fails when a source text of the program has no finished English
# translation: lupdate reads the sources into a copy of every
# translations/*_en.ts joined into one, and each text it finds new (or
# changed) stands there unfinished.
#   scripts/check_translations.sh LUPDATE LCONVERT [SOURCE_DIR]
set -euo pipefail
lupdate=$1
lconvert=$2
here=${3:-$(cd "$(dirname "$0")/.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shopt -s nullglob
ts_files=("$here"/translations/*_en.ts)
[ ${#ts_files[@]} -gt 0 ] || { echo "no translations/*_en.ts" >&2; exit 1; }
"$lconvert" -i "${ts_files[@]}" -o "$work/all_en.ts"

folders=()
for folder in app arrange byte_view failure_text file_dialog main_window platform; do
    [ -d "$here/$folder" ] && folders+=("$here/$folder")
done
"$lupdate" -I "$here" "${folders[@]}" -ts "$work/all_en.ts" -locations none -no-obsolete >"$work/report" 2>&1 \
    || { cat "$work/report" >&2; exit 1; }

unfinished=$(grep -c 'type="unfinished"' "$work/all_en.ts" || true)
if [ "$unfinished" -gt 0 ]; then
    cat "$work/report" >&2
    echo "$unfinished source text(s) without a finished English translation:" >&2
    # Each unfinished message with its context, as lupdate left it.
    awk '/<name>/ { context = $0; gsub(/.*<name>|<\/name>.*/, "", context) }
         /<source>/ { source = ""; collecting = 1 }
         collecting { source = source $0 "\n" }
         /<\/source>/ { collecting = 0 }
         /type="unfinished"/ { gsub(/^ *<source>|<\/source>\n$/, "", source); printf "  %s: %s\n", context, source }' \
        "$work/all_en.ts" >&2
    echo "Update translations/korvela_en.ts (see CONTRIBUTING.md, Translations)." >&2
    exit 1
fi
echo "every source text has a finished English translation ($(grep -c '<source>' "$work/all_en.ts") texts)"
