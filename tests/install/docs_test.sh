#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The README, `vork --help`, vork(1), dmp(1) and the player's README hold
# the same facts where they can be compared: the Esc waits (against the key
# decoder's own), the environment variables, the archive formats the player
# reads, and the example of an alias.
# Usage: docs_test.sh SOURCE_DIR BUILD_DIR
set -u
source=$1
build=$2
fail=0
say() { echo "$*"; fail=1; }

# A manual page as one line of plain text, without hyphenation or
# justification, so that a phrase is found wherever the lines broke.
render() {
  groff -man -Tutf8 -rLL=2000n -rHY=0 -P-cbou "$1" 2>/dev/null | tr -s ' \n' '  '
}
# One section of a Markdown file, from its "## " heading to the next.
section() {
  awk -v h="## $2" '$0 == h { on = 1; next } /^## / { on = 0 } on' "$1"
}
# The set of words, one a line, sorted.
words() { tr ' ' '\n' | sed '/^$/d' | sort -u; }
same() {  # what, first set's name, first set, second set's name, second set
  [ "$3" = "$5" ] || say "$1 differ: $2 has $(echo $3), $4 has $(echo $5)"
}

readme=$(cat "$source/README.md")
player_readme=$(cat "$source/outside/player/README.md")
vork_page=$(render "$build/man/vork.1")
dmp_page=$(render "$build/man/dmp.1")
help=$("$build/vork" --help) || say "vork --help failed"

# The Esc waits, as the key decoder has them.
decoder="$source/platform/terminal/key_decoder.h"
local_ms=$(sed -n 's/.*kDefaultEscDelayMs = \([0-9]*\);.*/\1/p' "$decoder")
remote_ms=$(sed -n 's/.*kRemoteEscDelayMs = \([0-9]*\);.*/\1/p' "$decoder")
[ -n "$local_ms" ] && [ -n "$remote_ms" ] || say "no Esc waits found in $decoder"
wait_words="default $local_ms; $remote_ms over ssh"
printf '%s\n' "$readme" | grep '^| `ESCDELAY`' | grep -qF "$wait_words" ||
  say "the README's ESCDELAY row does not say ($wait_words)"
printf '%s\n' "$help" | grep '^ *ESCDELAY ' | grep -qF "$wait_words" ||
  say "--help's ESCDELAY line does not say ($wait_words)"
printf '%s\n' "$vork_page" | grep -qF "ESCDELAY Milliseconds before a lone Esc counts ($wait_words)" ||
  say "vork(1)'s ESCDELAY does not say ($wait_words)"
lone="A lone Esc takes effect after $local_ms ms, or $remote_ms ms when the session is remote"
printf '%s\n' "$readme" | tr -s ' \n' '  ' | grep -qF "$lone" || say "the README lacks: $lone"
printf '%s\n' "$vork_page" | grep -qF "$lone" || say "vork(1) lacks: $lone"

# The environment: the README's table and vork(1) name the same variables;
# --help names some of them; dmp(1) and the player's README name those the
# player reads.
readme_env=$(section "$source/README.md" "The environment" | grep '^| `' | cut -d'|' -f2 |
  grep -o '[A-Z][A-Z_]*' | words)
page_env=$(awk '/^\.SH ENVIRONMENT/ { on = 1; next } /^\.SH / { on = 0 }
  on && tp { sub(/^\.[A-Z]+ /, ""); print; tp = 0 } on && /^\.TP/ { tp = 1 }' "$source/doc/vork.1" |
  grep -o '[A-Z][A-Z_]*' | words)
same "environment variables" README "$readme_env" "vork(1)" "$page_env"
help_env=$(printf '%s\n' "$help" | awk '/^Environment:/ { on = 1; next } /^$/ { on = 0 }
  on && /^  [A-Z]/ { print $1 }' | words)
[ -n "$help_env" ] || say "--help names no environment variable"
for name in $help_env; do
  printf '%s\n' "$readme_env" | grep -qx "$name" || say "--help names $name, the README's table does not"
done
dmp_env=$(awk '/^\.SH ENVIRONMENT/ { on = 1; next } /^\.SH / { on = 0 }
  on && tp { sub(/^\.[A-Z]+ /, ""); print; tp = 0 } on && /^\.TP/ { tp = 1 }' "$source/doc/dmp.1" |
  grep -o '[A-Z][A-Z_]*' | words)
player_env=$(cat "$source"/outside/player/*.cpp | grep -o 'Env("[A-Z_]*")' |
  sed 's/^Env("//; s/")$//' | words)
[ -n "$player_env" ] || say "the player reads no environment variable through Env()"
same "the player's environment variables" "dmp(1)" "$dmp_env" "the player's code" "$player_env"
for name in $player_env; do
  printf '%s\n' "$player_readme" | grep -qw "$name" || say "the player's README lacks $name"
done

# The archive formats the player reads.
formats() {
  grep -oiwE 'zip|7z|lha|lzh|rar|cab|tar|gzip|bzip2|xz|lzma|lzip|zstd|lz4|cpio|iso' |
    tr 'A-Z' 'a-z' | words
}
readme_formats=$(section "$source/README.md" "The player" | formats)
dmp_formats=$(printf '%s\n' "$dmp_page" | formats)
player_formats=$(printf '%s\n' "$player_readme" | formats)
same "archive formats" README "$readme_formats" "dmp(1)" "$dmp_formats"
same "archive formats" "dmp(1)" "$dmp_formats" "the player's README" "$player_formats"

# The alias example: the README's first.
example=$(printf '%s\n' "$readme" | tr -s ' \n' '  ' | grep -o '(`[^`]*` is `[^`]*~[^`]*`)' |
  head -n 1 | sed 's/(`\([^`]*\)` is `\([^`]*\)`)/\1 is \2/')
[ -n "$example" ] || say "the README gives no example of an alias"
[ -z "$example" ] || printf '%s\n' "$vork_page" | grep -qF "($example)" ||
  say "vork(1) does not give the README's alias example: $example"
exit $fail
