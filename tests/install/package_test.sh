#!/bin/sh
# Builds the Debian package of a build tree into a scratch directory of that
# tree and checks what it holds: exactly the programs under /usr/lib/vork,
# the vork and dmp links, the two manual pages, and the libraries the programs load
# as dependencies, found by dpkg-shlibdeps.
# Usage: package_test.sh BUILD_DIR VERSION
set -u
build=$1
version=$2
scratch="$build/package-test"
rm -rf "$scratch"
trap 'rm -rf "$scratch"' EXIT INT TERM
fail=0
say() { echo "$*"; fail=1; }

(cd "$build" && cpack -G DEB -B "$scratch" >"$scratch.log" 2>&1) || {
  cat "$scratch.log"; rm -f "$scratch.log"; exit 1; }
rm -f "$scratch.log"
arch=$(dpkg --print-architecture)
deb="$scratch/vork_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$scratch"; echo "no $deb"; exit 1; }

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

# Every library a program needs, and nothing to build with.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libopenmpt0 libsdl2-2.0-0 libarchive13; do
  printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$package\( (>= [^)]*)\)\?$" ||
    say "Depends lacks $package: $depends"
done
printf '%s\n' "$depends" | grep -q -- '-dev' && say "Depends names a development package: $depends"

# The manual pages are whole and the link's target is in the package.
mkdir -p "$scratch/root"
dpkg-deb -x "$deb" "$scratch/root"
for page in vork dmp; do
  gzip -t "$scratch/root/usr/share/man/man1/$page.1.gz" || say "$page.1.gz is not whole"
done
for program in vork dmp; do
  [ -x "$scratch/root/usr/bin/$program" ] || say "usr/bin/$program does not lead to a program"
  out=$("$scratch/root/usr/bin/$program" --version) || say "the packaged $program --version failed"
  [ "$out" = "$program $version" ] || say "the packaged $program --version said: $out"
done
exit $fail
