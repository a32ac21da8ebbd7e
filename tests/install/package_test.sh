#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package as scripts/package does, into a scratch build
# directory of the build tree, and checks what it holds: exactly the programs
# under /usr/lib/vork, the vork and dmp links, the two manual pages, the
# copyright and the changelog, the libraries the programs load as
# dependencies, and nothing lintian counts as an error or a warning.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR VERSION
# Exits 77 (skipped) when Debian's packaging tools are not there.
set -u
source=$1
build=$2
version=$3
for tool in dpkg-deb dpkg-shlibdeps dpkg-buildflags lintian; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool (scripts/install-deps installs it)"; exit 77; }
done
scratch="$build/package-test"
rm -rf "$scratch"
trap 'rm -rf "$scratch"' EXIT INT TERM
fail=0
say() { echo "$*"; fail=1; }

mkdir -p "$scratch"
"$source/scripts/package" --no-deps "$scratch/build" >"$scratch/log" 2>&1 || {
  cat "$scratch/log"; exit 1; }
arch=$(dpkg --print-architecture)
deb="$scratch/build/vork_${version}_${arch}.deb"
[ -f "$deb" ] || { cat "$scratch/log"; echo "no $deb"; exit 1; }

# The file list: type, mode, owner and path (with a link's target).
got=$(dpkg-deb -c "$deb" | awk '{ p = $6; for (i = 7; i <= NF; i++) p = p " " $i;
  print substr($1, 1, 1), $1, $2, p }' | sort)
want=$(sort <<'LIST'
d drwxr-xr-x root/root ./usr/
d drwxr-xr-x root/root ./usr/bin/
l lrwxrwxrwx root/root ./usr/bin/dmp -> ../lib/vork/DMP.EXE
l lrwxrwxrwx root/root ./usr/bin/vork -> ../lib/vork/VORK.EXE
d drwxr-xr-x root/root ./usr/lib/
d drwxr-xr-x root/root ./usr/lib/vork/
- -rwxr-xr-x root/root ./usr/lib/vork/COMMAND.COM
- -rwxr-xr-x root/root ./usr/lib/vork/DMP.EXE
- -rwxr-xr-x root/root ./usr/lib/vork/VORK.EXE
- -rwxr-xr-x root/root ./usr/lib/vork/vorkui.exe
d drwxr-xr-x root/root ./usr/share/
d drwxr-xr-x root/root ./usr/share/doc/
d drwxr-xr-x root/root ./usr/share/doc/vork/
- -rw-r--r-- root/root ./usr/share/doc/vork/changelog.gz
- -rw-r--r-- root/root ./usr/share/doc/vork/copyright
d drwxr-xr-x root/root ./usr/share/man/
d drwxr-xr-x root/root ./usr/share/man/man1/
- -rw-r--r-- root/root ./usr/share/man/man1/dmp.1.gz
- -rw-r--r-- root/root ./usr/share/man/man1/vork.1.gz
LIST
)
if [ "$got" != "$want" ]; then
  say "file list differs:"
  printf '%s\n' "$got" >"$scratch/got"; printf '%s\n' "$want" >"$scratch/want"
  diff "$scratch/want" "$scratch/got"
fi

[ "$(dpkg-deb -f "$deb" Package)" = vork ] || say "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || say "Version: $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || say "Architecture: $(dpkg-deb -f "$deb" Architecture)"

# Every library a program needs, and nothing to build with; ncurses is
# loaded, not carried inside the programs.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libopenmpt0 libsdl2-2.0-0 libpulse0 libarchive13 libtinfo6; do
  printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$package\( (>= [^)]*)\)\?$" ||
    say "Depends lacks $package: $depends"
done
printf '%s\n' "$depends" | grep -q -- '-dev' && say "Depends names a development package: $depends"

# The manual pages are whole, the changelog's newest entry is this version,
# and the links lead to programs in the package.
mkdir -p "$scratch/root"
dpkg-deb -x "$deb" "$scratch/root"
for page in vork dmp; do
  gzip -t "$scratch/root/usr/share/man/man1/$page.1.gz" || say "$page.1.gz is not whole"
done
gzip -dc "$scratch/root/usr/share/doc/vork/changelog.gz" >"$scratch/changelog" ||
  say "changelog.gz is not whole"
entry=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version 2>&1)
[ "$entry" = "$version" ] || say "the changelog's newest entry is $entry, not $version"
cmp -s "$scratch/root/usr/share/doc/vork/copyright" "$source/packaging/copyright" ||
  say "the packaged copyright is not packaging/copyright"
for program in vork dmp; do
  [ -x "$scratch/root/usr/bin/$program" ] || say "usr/bin/$program does not lead to a program"
  out=$("$scratch/root/usr/bin/$program" --version) || say "the packaged $program --version failed"
  [ "$out" = "$program $version" ] || say "the packaged $program --version said: $out"
done

# lintian: no error and no warning; its notes are shown too, and a missing
# hardening flag fails at any level, as the package is built with them all.
# lintian leaves its caches in TMPDIR: the scratch directory takes them.
report=$(TMPDIR="$scratch" lintian --fail-on error,warning --display-info "$deb" 2>&1) || say "lintian fails the package:"
printf '%s\n' "$report"
printf '%s\n' "$report" | grep -q ': hardening-' && say "a hardening flag is missing"
exit $fail
