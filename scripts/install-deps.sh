#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the dialer needs to build, run and test.
# Quick when everything is there: apt-get runs only for missing packages.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3 clang clang-format clang-tidy
  clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6dbus6 qt6-qpa-plugins
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  sqlite3 libsqlite3-dev
  libpq-dev postgresql postgresql-client
  libsodium-dev
  dbus dbus-bin dbus-daemon
  sip-tester baresip-core liblinphone-dev
  xvfb xdotool x11-utils openbox imagemagick x11vnc valgrind
  fonts-dejavu-core
  dpkg-dev desktop-file-utils appstream debootstrap
  at-spi2-core python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
