#!/bin/sh
# Renders a manual page with every warning on: any warning fails, and so do
# a missing section or a placeholder left unfilled.
# Usage: man_test.sh PAGE SECTION...
set -u
page=$1
shift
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
if grep -q '@[A-Z_]*@' "$page"; then
  echo "unfilled placeholder in $page:"; grep -n '@[A-Z_]*@' "$page"; fail=1
fi
exit $fail
