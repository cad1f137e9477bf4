#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a release tree, checks its launcher and
# metadata, installs it with dpkg, runs what it installed (the dialer's
# version, the admin tool making a database), and removes it again, checking
# that nothing of it is left.
#   scripts/package-test.sh [BUILD_DIR]      (default build/release)
# Needs root (dpkg -i); exits 77 (skipped) without it, or when the package is
# installed already (it is not ours to remove).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
skip=77

if [ "$(id -u)" -ne 0 ]; then echo "package test skipped: dpkg -i needs root"; exit $skip; fi
if dpkg-query -W -f='${Status}' quillmont-dialer 2>/dev/null | grep -q "install ok installed"; then
  echo "package test skipped: a quillmont-dialer package is installed already"; exit $skip
fi

fail() { echo "package test: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/qd-package.XXXXXX)
installed=0
cleanup() {
  [ "$installed" -eq 1 ] && dpkg -r quillmont-dialer >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/quillmont-dialer_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

dpkg -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg -i failed"; }
installed=1
for program in quillmont-dialer quillmont-admin quillmont-peer; do
  [ "$(command -v $program)" = "/usr/bin/$program" ] || fail "$program is not on the PATH"
done
version=$(quillmont-dialer --version)
[ "$version" = "quillmont-dialer $(dpkg-query -W -f='${Version}' quillmont-dialer)" ] || fail "version: $version"
echo "installed: $version"
desktop-file-validate /usr/share/applications/com.quillmont.dialer.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic /usr/share/metainfo/com.quillmont.dialer.metainfo.xml >"$work/as.log" 2>&1 \
  || { cat "$work/as.log" >&2; fail "appstreamcli validate"; }
[ -s /usr/share/icons/hicolor/scalable/apps/quillmont-dialer.svg ] || fail "no scalable icon"
[ -s /usr/share/icons/hicolor/48x48/apps/quillmont-dialer.png ] || fail "no 48x48 icon"
for page in quillmont-dialer quillmont-admin quillmont-peer; do
  [ -s /usr/share/man/man1/$page.1 ] || fail "no manual page for $page"
done
[ -x /usr/lib/quillmont/qdline-sip-stack ] && [ -s /usr/lib/quillmont/libqdline_sip.so ] || fail "no SIP stack beside the dialer"
# The installed programs find their libraries and modules beside themselves.
mkdir -m 0700 "$work/data"
QD_DATA_DIR="$work/data" quillmont-admin create PKGTEST >"$work/admin.log" 2>&1 \
  || { cat "$work/admin.log" >&2; fail "quillmont-admin create"; }
[ -s "$work/data/pkgtest.db" ] || fail "the admin tool made no database"
QD_DATA_DIR="$work/data" quillmont-admin demo-data PKGTEST >>"$work/admin.log" 2>&1 \
  || { cat "$work/admin.log" >&2; fail "quillmont-admin demo-data"; }
echo "installed admin tool made a database with demo data"

dpkg -r quillmont-dialer >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "dpkg -r failed"; }
installed=0
for f in /usr/bin/quillmont-dialer /usr/lib/quillmont /usr/share/applications/com.quillmont.dialer.desktop; do
  [ ! -e "$f" ] || fail "$f is left after dpkg -r"
done
echo "removed cleanly"
