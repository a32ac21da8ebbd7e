// Whether a terminal type can show the text page, from the terminfo
// database itself: small enough for a program that links no terminal code.
#pragma once

namespace terminfo {

// True when terminfo describes `term` (TERM's value; null or empty for none)
// with cursor addressing.
bool can_address_cursor(const char* term);

}  // namespace terminfo
