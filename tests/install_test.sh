#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and uses it as a user would: the installed programs
# answer --version, the installed batch tool computes an installed example as expected, the
# desktop entry and the AppStream data validate; then CPack builds the .deb.
#   install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
bin="$dest/usr/bin"
share="$dest/usr/share"
[ "$("$bin/sealcalc-batch" --version)" = "sealcalc-batch $version" ]
[ "$("$bin/sealcalc" --version)" = "sealcalc $version" ]

examples="$share/doc/sealcalc/examples"
# The projects are installed, not the tests' expected outputs.
if ls "$examples" | grep -q 'expected'; then echo "expected outputs installed among the examples" >&2; exit 1; fi
LC_ALL=ru_RU.UTF-8 "$bin/sealcalc-batch" "$examples/two-groups.json" >"$dest/out.json"
python3 - "$dest/out.json" "$(dirname "$0")/../examples/two-groups.expected.json" <<'PY'
import json, sys
got, want = (json.load(open(p, encoding="utf-8")) for p in sys.argv[1:3])
sys.exit(0 if got == want else "the installed batch tool computed the example differently")
PY
LC_ALL=ru_RU.UTF-8 "$bin/sealcalc-batch" --format csv --output "$dest/out.csv" "$examples/two-groups.json"
[ "$(head -c 3 "$dest/out.csv" | od -An -tx1 | tr -d ' ')" = "efbbbf" ]

desktop-file-validate "$share/applications/org.sealcalc.sealcalc.desktop"
appstreamcli validate --no-net "$share/metainfo/org.sealcalc.sealcalc.metainfo.xml" >/dev/null
for f in icons/hicolor/scalable/apps/org.sealcalc.sealcalc.svg mime/packages/org.sealcalc.sealcalc.xml \
    doc/sealcalc/LICENSE doc/sealcalc/manual.html doc/sealcalc/gland-panel.png doc/sealcalc/gland-typical.png man/man1/sealcalc.1 man/man1/sealcalc-batch.1; do
    [ -s "$share/$f" ] || { echo "missing: $f" >&2; exit 1; }
done

# The man pages render, in Russian, without a warning.
for page in sealcalc sealcalc-batch; do
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1" 2>"$dest/man.err")
    grep -q "ИМЯ" <<<"$text" && grep -q "$page" <<<"$text" || { echo "man -l $page.1 shows nothing" >&2; exit 1; }
    [ ! -s "$dest/man.err" ] || { cat "$dest/man.err" >&2; exit 1; }
    # The program's page names the gland system's key and the load cases, not F5 alone.
    if [ "$page" = sealcalc ]; then
        words=$(tr -s ' \n' '  ' <<<"$text") # lines joined: a name may break across them
        for want in "Ctrl+F5" "СИСТЕМА УПЛОТНЕНИЙ" "«Типовая схема»" "РЕЖИМЫ"; do
            grep -qF "$want" <<<"$words" || { echo "man sealcalc says nothing of $want" >&2; exit 1; }
        done
    fi
done

(cd "$build" && cpack -G DEB -B "$dest/package" >/dev/null)
deb=$(ls "$dest"/package/sealcalc_*.deb)
contents=$(dpkg-deb -c "$deb")
grep -q '\./usr/bin/sealcalc-batch$' <<<"$contents"
grep -q '\./usr/share/applications/org.sealcalc.sealcalc.desktop$' <<<"$contents"
grep -q 'libqt6widgets6' <<<"$(dpkg-deb -f "$deb" Depends)"
echo "installed and packaged: $(basename "$deb")"
