// DOS names: 8.3 legality, the 11-byte blank-padded form the directory
// search matches in, wildcards, and the aliases that host names get.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dosfs {

// The 11 bytes of a name as a directory entry holds them: 8 of name and 3 of
// extension, padded with blanks.
struct Fcb {
  char b[11];
};

char upper_ascii(char c);
std::string upper_ascii(std::string_view s);

// True for a name DOS would hold as it is: 1 to 8 characters, optionally a
// dot and 1 to 3 more, every character upper-case ASCII or a DOS-legal sign.
bool is_legal_83(std::string_view name);

// The padded form of a legal name, or of "." and "..".
Fcb to_fcb(std::string_view name);

// The padded form of a search mask: `*` fills the rest of its field with
// `?`, characters beyond a field's width are dropped, letters upper-cased.
Fcb mask_to_fcb(std::string_view mask);

// `?` matches any character, the padding blank included.
bool fcb_match(const Fcb& mask, const Fcb& name);

// The DOS name of every host name of one directory, in the order given.
// The result depends only on the set of names: legal 8.3 names (upper-cased)
// keep themselves, the first in bytewise order winning a case collision; the
// rest get BASE~N.EXT in bytewise order, avoiding every name already taken.
// An entry that cannot get a name (none left) is empty.
std::vector<std::string> assign_dos_names(const std::vector<std::string>& host_names);
// The same as padded names; `named[i]` is false where assign_dos_names
// gives an empty name.
void assign_dos_fcbs(const std::vector<std::string_view>& host_names, std::vector<Fcb>& fcbs,
                     std::vector<bool>& named);
// "NAME    EXT" as "NAME.EXT".
std::string fcb_name(const Fcb& fcb);

// The label of a drive as DOS keeps it: upper case, at most 11 characters.
std::string clean_label(std::string_view label);
// The label as the directory search returns it ("MUSICCOLLEC" gives
// "MUSICCOL.LEC") and its padded form.
std::string label_search_name(std::string_view label);
Fcb label_fcb(std::string_view label);

}  // namespace dosfs
