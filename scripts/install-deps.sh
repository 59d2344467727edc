#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the optional tools need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail
PKGS=(cmake ninja-build ccache g++ pkg-config qt6-base-dev qt6-base-private-dev qt6-svg-dev libqt6sql6-sqlite libqt6sql6-psql
      qt6-image-formats-plugins fonts-ipafont-gothic fonts-ipafont-mincho libmagick++-6.q16-dev imagemagick
      libzip-dev libssl-dev libsane-dev sane-utils postgresql xdg-utils xvfb xauth openbox xdotool x11-utils poppler-utils unzip
      libxml2-utils libsqlite3-dev libjemalloc-dev
      libicu-dev qt6-translations-l10n)
# The tools the tests check output with (LibreOffice, epubcheck, a headless browser, an FTP
# server and client, the style checker, Hugo for the publishing benchmark) come with the test
# command (MIVORY_FULL_DEPS=1) and are optional otherwise.
if [ "${MIVORY_FULL_DEPS:-0}" = 1 ]; then
  PKGS+=(libreoffice-writer-nogui libreoffice-draw-nogui epubcheck tidy w3c-sgml-lib opensp
         chromium-headless-shell python3-pyftpdlib python3-websocket lftp
         clang-format clang-tidy hugo)
fi
# What scripts/tsan.sh builds Qt Core from Debian's source with (MIVORY_TSAN_DEPS=1):
# the libraries Core links, and Core's private headers to check its features against.
if [ "${MIVORY_TSAN_DEPS:-0}" = 1 ]; then
  PKGS+=(curl xz-utils patch dpkg-dev qt6-base-private-dev libglib2.0-dev libpcre2-dev libzstd-dev
         zlib1g-dev libdouble-conversion-dev libb2-dev libpng-dev libjpeg-dev)
fi
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
