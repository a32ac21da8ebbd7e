// SPDX-License-Identifier: GPL-2.0-or-later
// The player's one key table: the keys it reads, the help and key line it
// draws, and the manual that must name the same keys.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "outside/player/keys.h"
#include "outside/player/screen.h"
#include "tests/support/fixture_log.h"

namespace {

// The KEYS section of dmp(1): each tagged paragraph's keys (the .B line,
// roff escapes undone) and its text.
std::map<std::string, std::string> ManualKeys(const std::string& man) {
  std::map<std::string, std::string> keys;
  size_t at = man.find("\n.SH KEYS\n"), end = man.find("\n.SH ", at + 1);
  if (at == std::string::npos) return keys;
  std::string section = man.substr(at, end - at);
  auto unescape = [](std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\\' && i + 1 < s.size()) {
        out += s[i + 1] == 'e' ? '\\' : s[i + 1];
        ++i;
      } else if (s[i] != '"') {
        out += s[i];
      }
    }
    return out;
  };
  for (size_t tp = section.find("\n.TP"); tp != std::string::npos; tp = section.find("\n.TP", tp + 1)) {
    size_t line = section.find('\n', tp + 1) + 1;
    size_t line_end = section.find('\n', line);
    std::string tag = section.substr(line, line_end - line);
    if (tag.rfind(".B ", 0) != 0) continue;
    size_t text_end = section.find('\n', line_end + 1);
    keys[unescape(tag.substr(3))] = section.substr(line_end + 1, text_end - line_end - 1);
  }
  return keys;
}

std::string AsManualSays(const std::string& does) {
  std::string s = does;
  s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s + ".";
}

// A document's list of keys against the table, both ways: each row named
// with its text as the document puts it, and nothing named that the
// player does not have.
void ExpectSameKeys(const std::map<std::string, std::string>& listed, const char* document,
                    std::string (*as_said)(const std::string&)) {
  ASSERT_FALSE(listed.empty()) << document;
  for (const dmp::KeyBinding& b : dmp::KeyTable()) {
    auto it = listed.find(b.shown);
    if (it == listed.end()) {
      ADD_FAILURE() << document << " does not name " << b.shown;
      continue;
    }
    EXPECT_EQ(it->second, as_said(b.does)) << b.shown;
  }
  for (const auto& [keys, text] : listed) {
    bool known = false;
    for (const dmp::KeyBinding& b : dmp::KeyTable()) known = known || keys == b.shown;
    EXPECT_TRUE(known) << document << " names " << keys << " (\"" << text << "\"), which the player does not have";
  }
}

TEST(KeyTable, TheManualNamesTheSameKeysBothWays) {
  ExpectSameKeys(ManualKeys(vt::Slurp(VORK_DMP_MANUAL)), "dmp(1)", AsManualSays);
}

// The README's table of the player's keys: the first table after "In the
// player", one row a key, as "| keys | what it does |".
std::map<std::string, std::string> ReadmeKeys(const std::string& readme) {
  std::map<std::string, std::string> keys;
  size_t at = readme.find("\nIn the player");
  if (at == std::string::npos) return keys;
  size_t row = readme.find("\n|---", at);
  if (row == std::string::npos) return keys;
  row = readme.find('\n', row + 1) + 1;
  while (row < readme.size() && readme[row] == '|') {
    size_t end = readme.find('\n', row);
    std::string line = readme.substr(row, end - row);
    size_t bar = line.find(" | ");
    if (bar != std::string::npos && line.size() > bar + 5)
      keys[line.substr(2, bar - 2)] = line.substr(bar + 3, line.size() - bar - 5);
    row = end + 1;
  }
  return keys;
}

TEST(KeyTable, TheReadmeNamesTheSameKeysBothWays) {
  ExpectSameKeys(ReadmeKeys(vt::Slurp(VORK_README)), "the README", [](const std::string& does) { return does; });
}

// Each key of a row gives that row's command: a key listed twice would
// give only the first row's.
TEST(KeyTable, EveryKeyGivesItsOwnRowsCommand) {
  for (const dmp::KeyBinding& b : dmp::KeyTable()) {
    for (const char* c = b.chars; *c; ++c) {
      uint16_t key = static_cast<uint8_t>(*c);
      EXPECT_EQ(dmp::KeyCommand(key), b.command) << b.shown << ": '" << *c << "'";
    }
    for (uint8_t scan : b.scans)
      if (scan) {
        EXPECT_EQ(dmp::KeyCommand(static_cast<uint16_t>(scan << 8)), b.command) << b.shown;
      }
    EXPECT_TRUE(*b.chars || b.scans[0]) << b.shown << " has no key";
  }
}

std::string Row(const std::array<uint16_t, 2000>& cells, int row) {
  std::string s;
  for (int c = 0; c < 80; ++c) s += static_cast<char>(cells[static_cast<size_t>(row * 80 + c)] & 0xFF);
  return s;
}

// The key line holds every short form whole; the help names every key and
// what it does.
TEST(KeyTable, KeyLineAndHelpAreDrawnFromIt) {
  std::array<uint16_t, 2000> cells{};
  dmp::ScreenModel m;
  dmp::DrawScreen(cells.data(), m);
  std::string line = Row(cells, 24);
  EXPECT_LE(dmp::KeyLine().size(), 80u) << dmp::KeyLine();
  for (const dmp::KeyBinding& b : dmp::KeyTable())
    if (b.brief) {
      EXPECT_NE(line.find(b.brief), std::string::npos) << b.brief << " in [" << line << "]";
    }
  m.help = true;
  cells.fill(0);
  dmp::DrawScreen(cells.data(), m);
  std::string page;
  for (int r = 0; r < 25; ++r) page += Row(cells, r) + "\n";
  for (const dmp::KeyBinding& b : dmp::KeyTable()) {
    std::string keys = b.shown;
    keys.resize(14, ' ');  // the column of keys; none may be cut
    EXPECT_NE(page.find(keys + b.does), std::string::npos)
        << b.shown << " " << b.does << "\n" << page;
  }
}

}  // namespace
