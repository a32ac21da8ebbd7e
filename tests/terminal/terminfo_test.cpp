// Whether terminfo gives a terminal type cursor addressing, read from the
// database as the launcher reads it, without the terminal library.
#include "platform/terminfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct SavedVariable {
  const char* name;
  std::string value;
  bool set;
  explicit SavedVariable(const char* n) : name(n), set(std::getenv(n) != nullptr) {
    if (set) value = std::getenv(n);
  }
  ~SavedVariable() {
    if (set)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }
};

TEST(Terminfo, CursorAddressingOfTerminalTypes) {
  const std::pair<const char*, bool> cases[] = {
      {"xterm-256color", true}, {"xterm", true}, {"vt100", true},      {"linux", true},
      {"screen", true},         {"dumb", false}, {"nonesuch", false},  {"", false},
      {nullptr, false},         {"../x", false}, {"x/../../x", false},
  };
  for (const auto& [term, can] : cases)
    EXPECT_EQ(terminfo::can_address_cursor(term), can) << (term ? term : "(unset)");
}

// Where the database is looked for: TERMINFO_DIRS stands in for the
// system's places unless it holds an empty entry.
TEST(Terminfo, SearchedWhereTheVariablesSay) {
  SavedVariable dirs("TERMINFO_DIRS"), own("TERMINFO"), home("HOME");
  unsetenv("TERMINFO");
  setenv("HOME", "/nonexistent", 1);
  setenv("TERMINFO_DIRS", "/nonexistent", 1);
  EXPECT_FALSE(terminfo::can_address_cursor("xterm"));
  setenv("TERMINFO_DIRS", "/nonexistent:", 1);
  EXPECT_TRUE(terminfo::can_address_cursor("xterm"));
  setenv("TERMINFO_DIRS", "/nonexistent", 1);
  setenv("TERMINFO", "/lib/terminfo", 1);
  EXPECT_TRUE(terminfo::can_address_cursor("xterm"));
}

}  // namespace
