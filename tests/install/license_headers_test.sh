#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# scripts/license-headers on a small work tree: each kind of source file gets
# the licence line in its own comment form, a #! line stays first, what is
# not source or not tracked is left alone, --check names what lacks the
# line, and a second run changes nothing.
# Usage: license_headers_test.sh SOURCE_DIR
set -u
script="$(cd "$1" && pwd)/scripts/license-headers"
tree=$(mktemp -d "${TMPDIR:-/tmp}/vork-spdx.XXXXXX") || exit 1
trap 'rm -rf "$tree"' EXIT
trap 'exit 1' INT TERM
fail=0
say() { echo "$*"; fail=1; }
tag='SPDX-License-Identifier: GPL-2.0-or-later'

cd "$tree" && git init -q . || exit 1
mkdir -p src tools
printf '// Plays.\nint main() {}\n' >src/main.cpp
printf '#pragma once\n' >src/play.h
: >src/empty.h
printf 'add_subdirectory(src)\n' >CMakeLists.txt
printf 'add_library(p play.cpp)\n' >src/CMakeLists.txt
printf 'message(STATUS x)\n' >tools/strip.cmake
printf '#!/bin/sh\nset -e\n' >tools/run.sh
printf '#!/bin/bash -e\necho\n' >tools/build
printf '#!/usr/bin/env python3\nprint()\n' >tools/report
printf '# Notes\n' >README.md
printf '// %s\nint x;\n' "$tag" >src/done.cpp
printf '#!/bin/sh\n# %s\necho\n' "$tag" >tools/done
chmod 755 tools/run.sh tools/build tools/report tools/done
git add . || exit 1
printf 'int untracked;\n' >src/new.cpp

listed=$("$script" --check "$tree")
[ $? -eq 1 ] || say "--check on files without the line did not exit 1"
want_listed='CMakeLists.txt
src/CMakeLists.txt
src/empty.h
src/main.cpp
src/play.h
tools/build
tools/run.sh
tools/strip.cmake'
[ "$(printf '%s\n' "$listed" | sort)" = "$want_listed" ] ||
  say "--check listed:
$listed"
[ "$(cat src/main.cpp)" = "// Plays.
int main() {}" ] || say "--check changed src/main.cpp"

"$script" "$tree" || say "the script failed"
# Each file=what it must hold now, each of its lines ended by |.
while IFS='=' read -r file want; do
  got=$(tr "\n" "|" <"$file")
  [ "$got" = "$want" ] || say "$file holds '$got', not '$want'"
done <<EOF_CASES
src/main.cpp=// $tag|// Plays.|int main() {}|
src/play.h=// $tag|#pragma once|
src/empty.h=// $tag|
CMakeLists.txt=# $tag|add_subdirectory(src)|
src/CMakeLists.txt=# $tag|add_library(p play.cpp)|
tools/strip.cmake=# $tag|message(STATUS x)|
tools/run.sh=#!/bin/sh|# $tag|set -e|
tools/build=#!/bin/bash -e|# $tag|echo|
tools/report=#!/usr/bin/env python3|print()|
README.md=# Notes|
src/done.cpp=// $tag|int x;|
tools/done=#!/bin/sh|# $tag|echo|
src/new.cpp=int untracked;|
EOF_CASES
for file in tools/run.sh tools/build; do
  [ -x "$file" ] || say "$file lost its execute bit"
done

before=$(cat $(git ls-files) | cksum)
"$script" "$tree" || say "a second run failed"
[ "$(cat $(git ls-files) | cksum)" = "$before" ] || say "a second run changed files"
"$script" --check "$tree" >/dev/null || say "--check after the run did not pass"
exit $fail
