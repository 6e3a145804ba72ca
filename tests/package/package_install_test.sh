#!/usr/bin/env bash
# Builds the .deb from a build tree, unpacks it into a scratch root with dpkg -x and starts the
# installed program there: --version, then for real (offscreen, simulating, its own data folder),
# proven alive by a second start with the same folder, which must raise it and end with status 0.
#   package_install_test.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
first=
cleanup() {
    if [ -n "$first" ]; then kill "$first" 2>/dev/null || true; wait "$first" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The package is written beside the tree's own, so that a run by hand is not disturbed.
cmake --build "$build" --target varnelo varnelo-device-emulator >/dev/null
cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null
deb=$(ls "$scratch"/package/varnelo_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6websockets6 qt6-qpa-plugins fonts-inter; do
    case "$depends" in *"$needed"*) ;; *) fail "Depends lacks $needed" ;; esac
done

root="$scratch/root"
dpkg -x "$deb" "$root"
for file in usr/bin/varnelo usr/bin/varnelo-device-emulator \
            usr/share/applications/varnelo.desktop \
            usr/share/metainfo/io.github.varnelo.Varnelo.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/varnelo.svg \
            usr/share/icons/hicolor/16x16/apps/varnelo.png \
            usr/share/icons/hicolor/512x512/apps/varnelo.png \
            usr/share/varnelo/pictures/estado_seguro.png; do
    [ -e "$root/$file" ] || fail "$file is not in the package"
done
desktop-file-validate "$root/usr/share/applications/varnelo.desktop"

export QT_QPA_PLATFORM=offscreen HOME="$scratch/home"
version=$("$root/usr/bin/varnelo" --version)
[ "$version" = "Varnelo $(sed -n 's/^project(Varnelo VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")" ] \
    || fail "unexpected version text: $version"
"$root/usr/bin/varnelo-device-emulator" --help >/dev/null || fail "the emulator does not start"

data="$scratch/data"
"$root/usr/bin/varnelo" --simulate --lang en --data-dir "$data" >"$scratch/first.log" 2>&1 &
first=$!
# Up to 30 s for the first start to take its data folder (the machine may be busy).
for _ in $(seq 300); do
    [ -e "$data/varnelo.lock" ] && break
    kill -0 "$first" 2>/dev/null || { cat "$scratch/first.log" >&2; fail "the installed program ended early"; }
    sleep 0.1
done
[ -e "$data/varnelo.lock" ] || fail "the installed program did not take its data folder"
[ "$(stat -c %a "$data")" = 700 ] || fail "the data folder is not private"

answer=$("$root/usr/bin/varnelo" --lang en --data-dir "$data") || fail "the second start failed"
case "$answer" in *"already open"*) ;; *) fail "unexpected answer of the second start: $answer" ;; esac
kill -0 "$first" || fail "the first start did not survive the second"
echo "package installs and starts: $deb"
