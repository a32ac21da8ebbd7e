// SPDX-License-Identifier: GPL-2.0-or-later
// DOS names: 8.3 legality, the 11-byte blank-padded form the directory
// search matches in, wildcards, and the aliases that host names get.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_charset.h"

namespace dosfs {

// The 11 bytes of a name as a directory entry holds them: 8 of name and 3 of
// extension, padded with blanks.
struct Fcb {
  char b[11];
};

char upper_ascii(char c);
std::string upper_ascii(std::string_view s);
// Upper case as DOS makes it in code page 437 (so 'ä' is 'Ä' and 'ï' is 'I').
char upper_dos(char c);
std::string upper_dos(std::string_view s);

// Host names are read in `charset`, or where none is given in the process's
// (the locale's): a name beyond ASCII is spelled in code page 437 first, so
// that the letters the code page has stay in its DOS name and alias.
// dos_spelling is that spelling, with '?' for what the code page cannot
// show and for control bytes.
std::string dos_spelling(std::string_view host_name, const pc::HostCharset* charset = nullptr);

// True for a name DOS would hold as it is: 1 to 8 characters, optionally a
// dot and 1 to 3 more, every character upper-case ASCII, a DOS-legal sign,
// or a code of 0x80 and more that upper case leaves alone (a capital or a
// sign of code page 437, but not its blank 0xFF).
bool is_legal_83(std::string_view name);

// The padded form of a legal name, or of "." and "..".
Fcb to_fcb(std::string_view name);

// The padded form of a search mask: `*` fills the rest of its field with
// `?`, characters beyond a field's width are dropped, letters upper-cased.
Fcb mask_to_fcb(std::string_view mask);

// `?` matches any character, the padding blank included.
bool fcb_match(const Fcb& mask, const Fcb& name);

// Who came first into a directory, for the rare case where two host names
// want the same DOS name: the earlier birth, then the lower inode number.
// An entry without a birth time counts as the newest of the ones that have one.
struct EntryAge {
  bool has_birth = false;
  int64_t birth_ns = 0;
  uint64_t ino = 0;
};

// The alias a host name asks for on its `attempt`-th try (0 first): up to
// three readable characters of its base, '~', four characters of a hash of
// the whole host name, and up to three of its extension.
std::string alias_candidate(std::string_view host_name, unsigned attempt,
                            const pc::HostCharset* charset = nullptr);

// The DOS name of every host name of one directory, in the order given.
// Each name asks for DOS names in a fixed order that depends on itself
// alone: a legal 8.3 name (upper-cased) for itself first, then its alias
// candidates. Where several ask for one name, the entry that came first
// (`age`, then bytewise order of the host name) has it, and the others go
// on to their next candidates. An entry that is added later therefore never
// takes a name from one that was there before. `age` is asked only for
// entries in such a contest; without it, bytewise order alone decides.
// An entry that cannot get a name (none left) is empty. `ages`: one for
// each name, or none.
using AgeOf = EntryAge (*)(void* context, uint32_t index);
std::vector<std::string> assign_dos_names(const std::vector<std::string>& host_names,
                                          const std::vector<EntryAge>& ages = {},
                                          const pc::HostCharset* charset = nullptr);
// The same as padded names; `named[i]` is false where no name was left.
void assign_dos_fcbs(const std::vector<std::string_view>& host_names, std::vector<Fcb>& fcbs,
                     std::vector<bool>& named, AgeOf age = nullptr, void* context = nullptr,
                     const pc::HostCharset* charset = nullptr);
// "NAME    EXT" as "NAME.EXT".
std::string fcb_name(const Fcb& fcb);

// The label of a drive as DOS keeps it: upper case, at most 11 characters.
std::string clean_label(std::string_view label);
// The label as the directory search returns it ("MUSICCOLLEC" gives
// "MUSICCOL.LEC") and its padded form.
std::string label_search_name(std::string_view label);
Fcb label_fcb(std::string_view label);

}  // namespace dosfs
