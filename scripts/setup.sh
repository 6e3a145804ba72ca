#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (run as root). Safe to run again: packages already
# present are skipped, and the icon font is fetched only when it is missing.
#   scripts/setup.sh [extra Debian packages...]
# The extra packages are for builds beyond the two trees of the test command (scripts/fuzz.sh
# asks for clang and its fuzzer runtime this way: a large download the test command never uses).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-websockets-dev qt6-svg-dev qt6-qpa-plugins
    libqt6sql6-sqlite libqcustomplot-dev
    desktop-file-utils appstream dpkg-dev file poppler-utils sqlite3
    fonts-inter fonts-material-design-icons-iconfont fonts-dejavu-core
    libbenchmark-dev lld
    mosquitto mosquitto-clients libmosquitto-dev openssl libssl-dev
    xvfb xauth iproute2 util-linux procps
    at-spi2-core python3-pyatspi dbus xdotool
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
# npm comes with some Node.js builds and as its own package with Debian's.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

font_dir=third_party/material-icons
if [[ ! -s "$font_dir/material-icons-round.woff2" ]]; then
    echo "Fetching the rounded Material icon font"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    npm install --prefix "$work" --no-save --no-audit --no-fund --silent material-icons@1.13.14 </dev/null
    mkdir -p "$font_dir"
    cp "$work/node_modules/material-icons/iconfont/material-icons-round.woff2" \
       "$work/node_modules/material-icons/iconfont/material-icons-round.woff" \
       "$work/node_modules/material-icons/LICENSE" "$font_dir/"
fi
