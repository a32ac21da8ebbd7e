// SPDX-License-Identifier: GPL-2.0-or-later
// Whether terminfo gives a terminal type cursor addressing, read from the
// database as the launcher reads it, without the terminal library.
#include "platform/terminfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

TEST(Terminfo, WhatTheDatabaseSaysOfTerminalTypes) {
  using terminfo::Fit;
  const std::pair<const char*, Fit> cases[] = {
      {"xterm-256color", Fit::kUsable}, {"xterm", Fit::kUsable},     {"vt100", Fit::kUsable},
      {"linux", Fit::kUsable},          {"screen", Fit::kUsable},    {"dumb", Fit::kNoCursor},
      {"nonesuch", Fit::kNoEntry},      {"", Fit::kNoEntry},         {nullptr, Fit::kNoEntry},
      {"../x", Fit::kNoEntry},          {"x/../../x", Fit::kNoEntry},
  };
  for (const auto& [term, fit] : cases) {
    EXPECT_EQ(terminfo::fit(term), fit) << (term ? term : "(unset)");
    EXPECT_EQ(terminfo::can_address_cursor(term), fit == Fit::kUsable) << (term ? term : "(unset)");
  }
}

// A missing entry is answered with what would serve: the family the name
// is made from first, then the common types, only those this machine has.
TEST(Terminfo, EntriesThatWouldServe) {
  const struct {
    const char* term;
    size_t most;
    std::vector<std::string> serving;
  } cases[] = {
      {"xterm-nonesuch", 2, {"xterm-256color", "xterm"}},
      {"screen-nonesuch-x", 3, {"screen-256color", "screen", "xterm-256color"}},
      {"vt100-nonesuch", 2, {"vt100", "xterm-256color"}},
      {"nonesuch", 3, {"xterm-256color", "xterm", "vt100"}},
      {nullptr, 1, {"xterm-256color"}},
      {"nonesuch", 0, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(terminfo::serving_entries(c.term, c.most), c.serving) << (c.term ? c.term : "(unset)");
  SavedVariable dirs("TERMINFO_DIRS"), own("TERMINFO"), home("HOME");
  unsetenv("TERMINFO");
  setenv("HOME", "/nonexistent", 1);
  setenv("TERMINFO_DIRS", "/nonexistent", 1);
  EXPECT_EQ(terminfo::serving_entries("xterm-nonesuch", 2), std::vector<std::string>{});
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
