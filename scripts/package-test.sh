#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a release tree and installs it into a
# clean Debian root (a minimal bookworm made with debootstrap), where apt
# brings only what the package's Depends name: checks its launcher and
# metadata, runs what it installed there (the dialer's version, the admin
# tool making a database with demo data), and removes it with dpkg -r,
# checking that none of its files is left, then purges it.
#   scripts/package-test.sh [BUILD_DIR]      (default build/release)
# The clean root is made once per build tree and kept, untouched, as a tar
# file in BUILD_DIR/package-root/ (delete it to make a new one); every run
# installs into a fresh copy of it.
# Needs root (debootstrap, chroot) and a Debian mirror (QD_DEBIAN_MIRROR,
# default http://deb.debian.org/debian). Without either it exits 77
# (skipped), saying why; with QD_REQUIRE_PACKAGE set (CI sets it) it fails
# instead.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
suite=bookworm
mirror=${QD_DEBIAN_MIRROR:-http://deb.debian.org/debian}
# Each step that reaches the mirror gives up after this many seconds.
network_timeout=300
mirror_probe_timeout=30

skip() {
  if [ -n "${QD_REQUIRE_PACKAGE:-}" ]; then
    echo "package test: cannot run, and QD_REQUIRE_PACKAGE says it must: $*" >&2
    exit 1
  fi
  echo "package test skipped: $*"
  exit 77
}
fail() { echo "package test: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "a clean root needs root (debootstrap, chroot)"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (scripts/install-deps.sh installs it)"
cache_dir="$build/package-root"
seed="$cache_dir/$suite-minbase-$(dpkg --print-architecture).tar"
mkdir -p "$cache_dir"
work=$(mktemp -d "$cache_dir/run.XXXXXX")
root="$work/root"
cleanup() {
  # The root's /proc must be gone before anything under it is removed.
  if mountpoint -q "$root/proc" 2>/dev/null && ! umount "$root/proc"; then
    echo "package test: $root/proc is still mounted; $work is left" >&2
    return
  fi
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
# A command in the root, with an environment of its own.
in_root=(chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8
  DEBIAN_FRONTEND=noninteractive)

# Asked with apt's own downloader, so that no other client is needed.
if ! timeout "$mirror_probe_timeout" /usr/lib/apt/apt-helper download-file "$mirror/dists/$suite/Release" \
  "$work/Release" >/dev/null 2>&1; then
  skip "the Debian mirror $mirror cannot be reached"
fi

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/quillmont-dialer_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

if [ ! -s "$seed" ]; then
  echo "making a clean $suite root (debootstrap --variant=minbase), kept in $seed"
  timeout "$network_timeout" debootstrap --variant=minbase "$suite" "$work/seed" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || { tail -n 20 "$work/debootstrap.log" >&2; fail "debootstrap failed"; }
  tar --numeric-owner -C "$work/seed" -cf "$seed.tmp" .
  mv "$seed.tmp" "$seed"
  rm -rf --one-file-system "$work/seed"
fi
mkdir "$root"
tar --numeric-owner -C "$root" -xpf "$seed"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The dialer finds its libraries beside itself through /proc/self/exe, as
# on any running system.
mount -t proc proc "$root/proc"

cp "$deb" "$root/tmp/"
name=$(basename "$deb")
{ timeout "$network_timeout" "${in_root[@]}" apt-get update -qq \
  && timeout "$network_timeout" "${in_root[@]}" apt-get install -y -qq --no-install-recommends "/tmp/$name"; } \
  >"$work/install.log" 2>&1 \
  || { tail -n 30 "$work/install.log" >&2; fail "apt-get install of the package into the clean root failed"; }
echo "installed into a clean $suite root with what its Depends bring"

for program in quillmont-dialer quillmont-admin quillmont-peer; do
  [ "$("${in_root[@]}" sh -c "command -v $program")" = "/usr/bin/$program" ] || fail "$program is not on the PATH"
done
version=$("${in_root[@]}" quillmont-dialer --version) || fail "quillmont-dialer --version failed: $version"
[ "$version" = "quillmont-dialer $(dpkg-deb -f "$deb" Version)" ] || fail "version: $version"
echo "installed: $version"
desktop-file-validate "$root/usr/share/applications/com.quillmont.dialer.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/com.quillmont.dialer.metainfo.xml" \
  >"$work/as.log" 2>&1 || { cat "$work/as.log" >&2; fail "appstreamcli validate"; }
[ -s "$root/usr/share/icons/hicolor/scalable/apps/quillmont-dialer.svg" ] || fail "no scalable icon"
[ -s "$root/usr/share/icons/hicolor/48x48/apps/quillmont-dialer.png" ] || fail "no 48x48 icon"
for page in quillmont-dialer quillmont-admin quillmont-peer; do
  [ -s "$root/usr/share/man/man1/$page.1" ] || fail "no manual page for $page"
done
[ -x "$root/usr/lib/quillmont/qdline-sip-stack" ] && [ -s "$root/usr/lib/quillmont/libqdline_sip.so" ] \
  || fail "no SIP stack beside the dialer"

mkdir -m 0700 "$root/tmp/qd-data"
{ "${in_root[@]}" QD_DATA_DIR=/tmp/qd-data quillmont-admin create PKGTEST \
  && "${in_root[@]}" QD_DATA_DIR=/tmp/qd-data quillmont-admin demo-data PKGTEST; } >"$work/admin.log" 2>&1 \
  || { cat "$work/admin.log" >&2; fail "quillmont-admin could not make a database with demo data"; }
[ -s "$root/tmp/qd-data/pkgtest.db" ] || fail "the admin tool made no database"
echo "installed admin tool made a database with demo data"

"${in_root[@]}" dpkg -r quillmont-dialer >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "dpkg -r failed"; }
# The package has a postrm (and no configuration files): dpkg keeps only
# that, for a purge.
status=$("${in_root[@]}" dpkg-query -W -f='${Status}' quillmont-dialer 2>/dev/null || true)
case "$status" in *not-installed | *config-files) ;; *) fail "after dpkg -r the package is \"$status\"" ;; esac
# Every file and link of the package is gone (its folders may be shared).
left=0
while IFS= read -r path; do
  path=${path#./}
  [ -z "$path" ] && continue
  [ -d "$root/$path" ] && [ ! -L "$root/$path" ] && continue
  if [ -e "$root/$path" ] || [ -L "$root/$path" ]; then
    echo "left after dpkg -r: /$path" >&2
    left=1
  fi
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t)
[ "$left" -eq 0 ] || fail "files are left after dpkg -r"
[ ! -e "$root/usr/lib/quillmont" ] || fail "/usr/lib/quillmont is left after dpkg -r"
"${in_root[@]}" dpkg --purge quillmont-dialer >>"$work/remove.log" 2>&1 \
  || { cat "$work/remove.log" >&2; fail "dpkg --purge failed"; }
status=$("${in_root[@]}" dpkg-query -W -f='${Status}' quillmont-dialer 2>/dev/null || true)
case "$status" in "" | *not-installed) ;; *) fail "after dpkg --purge the package is \"$status\"" ;; esac
echo "removed cleanly"
