#!/usr/bin/env bash
# Installs the Debian packages this project builds and runs with (no option)
# or also tests and benchmarks with (--test), only those not installed yet.
# Safe to run again; needs root (or sudo).
set -euo pipefail

BUILD=(cmake ninja-build g++ pkg-config ccache
       libwxgtk3.2-dev libjpeg-dev libpng-dev libtiff-dev zlib1g-dev libdeflate-dev
       libcurl4-openssl-dev libglib2.0-dev libcairo2-dev
       libsecret-1-dev)
# What the program needs at run time beyond its libraries: the theme's SVG
# icons (GTK only recommends the loader) and the desktop's opener and mail
# hand-off (web links, the album page, the Readme, Send E-mail).
RUN=(librsvg2-common xdg-utils)
# locales: a decimal-comma locale for the number parsing tests;
# gsettings-desktop-schemas: the desktop background settings.
TEST=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev lld
      xvfb xauth x11-apps fonts-dejavu-core poppler-utils python3-pyftpdlib
      imagemagick graphicsmagick netpbm python3-pil python3-numpy python3-scipy
      gifsicle giflib-tools libtiff-tools libjpeg-turbo-progs
      pngcheck optipng pngcrush pngquant libvips-tools libimage-exiftool-perl exiv2
      xdotool openbox x11-utils xclip desktop-file-utils locales gsettings-desktop-schemas
      dbus gnome-keyring)

want=("${BUILD[@]}" "${RUN[@]}")
[ "${1:-}" = "--test" ] && want+=("${TEST[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done
((${#missing[@]})) || exit 0

# On a fresh machine this is the longest step (minutes): the package
# manager's own lines show it going (on a terminal its progress bar, in a log
# one line per package fetched, unpacked and set up).
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
echo "Reading the package lists from the archive ..."
$SUDO apt-get update
echo "Fetching and installing ${#missing[@]} packages with what they need ..."
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
echo "Installed: ${missing[*]}"
