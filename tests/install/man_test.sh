#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Renders a manual page with every warning on: any warning fails, and so do
# a missing section, a placeholder left unfilled and a footer without the
# version.
# Usage: man_test.sh PAGE VERSION SECTION...
set -u
page=$1
version=$2
shift 2
fail=0
warnings=$(groff -ww -z -man -Tutf8 "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "groff warns on $page:"; echo "$warnings"; fail=1
fi
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "man warns on $page:"; echo "$warnings"; fail=1
fi
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING= man -E UTF-8 -l "$page" 2>/dev/null |
  sed 's/.\x08//g')
for section in "$@"; do
  printf '%s\n' "$text" | grep -qx "$section" || { echo "no section $section in $page"; fail=1; }
done
printf '%s\n' "$text" | tail -n 1 | grep -q "^vork $version " ||
  { echo "the footer of $page does not name vork $version:"; printf '%s\n' "$text" | tail -n 1; fail=1; }
if grep -q '@[A-Z_]*@' "$page"; then
  echo "unfilled placeholder in $page:"; grep -n '@[A-Z_]*@' "$page"; fail=1
fi
exit $fail
