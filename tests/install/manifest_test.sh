#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs a build tree into a scratch prefix and holds what was installed
# against the install manifest: every file and link is listed, and nothing
# listed is missing, so removing the manifest's files removes the whole
# installation. A manifest already in the build tree (left by a real
# installation) is put back afterwards.
# Usage: manifest_test.sh BUILD_DIR
set -u
build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vork-manifest.XXXXXX") || exit 1
manifest="$build/install_manifest.txt"
[ -e "$manifest" ] && cp -p "$manifest" "$scratch/kept"
restore() {
  if [ -e "$scratch/kept" ]; then mv -f "$scratch/kept" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$scratch"
}
trap restore EXIT
trap 'exit 1' INT TERM
fail=0
say() { echo "$*"; fail=1; }

prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/log" 2>&1 || {
  cat "$scratch/log"; exit 1; }
installed=$(find "$prefix" ! -type d | sort)
listed=$(sort "$manifest")
if [ "$installed" != "$listed" ]; then
  say "installed files and the manifest differ (< manifest, > installed):"
  printf '%s\n' "$listed" >"$scratch/listed"; printf '%s\n' "$installed" >"$scratch/installed"
  diff "$scratch/listed" "$scratch/installed"
fi
for link in vork dmp; do
  [ -L "$prefix/bin/$link" ] || say "bin/$link is not a link"
  [ -x "$prefix/bin/$link" ] || say "bin/$link does not lead to a program of the installation"
done
exit $fail
