// SPDX-License-Identifier: GPL-2.0-or-later
#include "outside/player/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "fixtures.h"
#include "tests/support/headless.h"

namespace {

std::string RowText(const std::array<uint16_t, 2000>& cells, int row, int col, int len) {
  std::string s;
  for (int i = 0; i < len; ++i)
    s += static_cast<char>(cells[static_cast<size_t>(row * 80 + col + i)] & 0xFF);
  return s;
}
uint8_t Attr(const std::array<uint16_t, 2000>& cells, int col, int row) {
  return static_cast<uint8_t>(cells[static_cast<size_t>(row * 80 + col)] >> 8);
}

TEST(Screen, ShowsTheModuleTheListAndTheLevels) {
  std::vector<std::string> list = {"C:\\MODS\\A.MOD", "C:\\MODS\\B.ZIP",
                                   "C:\\MODS\\\x01\x1b[2J.MOD"};
  dmp::ScreenModel m;
  dmp::ModuleInfo info;
  m.info = &info;
  m.file = "C:\\MODS\\B.ZIP > SONG.S3M";
  info.title = "Song";
  info.format = "Scream Tracker 3";
  info.type = "s3m";
  info.channels = 4;
  info.seconds = 75;
  m.played_seconds = 62;
  m.position.vu[0] = 1.0f;
  m.list = &list;
  m.current = 1;
  std::array<uint16_t, 2000> cells{};
  dmp::DrawScreen(cells.data(), m);
  EXPECT_EQ(RowText(cells, 2, 9, 24), "C:\\MODS\\B.ZIP > SONG.S3M");
  EXPECT_EQ(RowText(cells, 3, 9, 4), "Song");
  EXPECT_NE(RowText(cells, 5, 9, 60).find("1:02 / 1:15"), std::string::npos);
  EXPECT_EQ(Attr(cells, 40, 10), 0x1F);  // the window
  EXPECT_EQ(Attr(cells, 0, 24) & 0xF0, 0x70);
  // The list: the current entry in cyan, the others in the window's colour.
  EXPECT_NE(RowText(cells, 14, 1, 78).find("C:\\MODS\\A.MOD"), std::string::npos);
  EXPECT_EQ(Attr(cells, 10, 15), 0x30);
  EXPECT_EQ(Attr(cells, 10, 14), 0x1F);
  // A loud channel lights its column, a quiet one does not.
  EXPECT_EQ(cells[12 * 80 + 3] & 0xFF, 0xDB);
  EXPECT_EQ(cells[12 * 80 + 7] & 0xFF, 0xFA);
  // Control bytes in a name never reach the page.
  for (uint16_t c : cells) {
    uint8_t ch = c & 0xFF;
    EXPECT_TRUE(ch >= 32 || ch == 0) << int(ch);
  }
}

// Order and row as people count them, and columns that rise with the
// loudness in decibels (six rows from -36 dB to full scale).
TEST(Screen, CountsFromOneAndLevelsInDecibels) {
  dmp::ScreenModel m;
  dmp::ModuleInfo info;
  m.info = &info;
  info.channels = 5;
  info.orders = 18;
  m.position.order = 0;
  m.position.row = 0;
  m.position.rows = 64;
  const float levels[] = {1.0f, 0.5f, 0.1f, 0.03f, 0.001f};
  const int lit[] = {6, 5, 3, 1, 0};
  for (int ch = 0; ch < 5; ++ch) m.position.vu[ch] = levels[ch];
  std::array<uint16_t, 2000> cells{};
  dmp::DrawScreen(cells.data(), m);
  std::string where = RowText(cells, 5, 9, 60);
  EXPECT_NE(where.find("Order   1/18"), std::string::npos) << where;
  EXPECT_NE(where.find("Row  1/64"), std::string::npos) << where;
  for (int ch = 0; ch < 5; ++ch) {
    int rows = 0;
    for (int r = 7; r <= 12; ++r) rows += (cells[static_cast<size_t>(r * 80 + 3 + ch * 4)] & 0xFF) == 0xDB;
    EXPECT_EQ(rows, lit[ch]) << "level " << levels[ch];
  }
  // A muted channel shows it and stays dark.
  m.muted = 1;
  dmp::DrawScreen(cells.data(), m);
  EXPECT_EQ(cells[12 * 80 + 3] & 0xFF, 'M');
}

TEST(Screen, Keys) {
  struct Case {
    uint16_t key;
    dmp::Command command;
  };
  const Case cases[] = {
      {0x4D00, dmp::Command::kNext},     {0x316E, dmp::Command::kNext},
      {0x4B00, dmp::Command::kPrevious}, {0x1970, dmp::Command::kPrevious},
      {0x3920, dmp::Command::kPause},    {0x4E2B, dmp::Command::kVolumeUp},
      {0x0D3D, dmp::Command::kVolumeUp}, {0x0C2D, dmp::Command::kVolumeDown},
      {0x4800, dmp::Command::kChannelUp}, {0x5000, dmp::Command::kChannelDown},
      {0x011B, dmp::Command::kQuit},     {0x1071, dmp::Command::kQuit},
      {0x0000, dmp::Command::kQuit},     {0x2267, dmp::Command::kNone},
      {0x3B00, dmp::Command::kHelp},     {0x2368, dmp::Command::kHelp},     {0x1B5D, dmp::Command::kNextSubsong},
      {0x1A5B, dmp::Command::kPreviousSubsong}, {0x5100, dmp::Command::kNextOrder},
      {0x4900, dmp::Command::kPreviousOrder}, {0x0231, dmp::Command::kMute},
      {0x0B30, dmp::Command::kMute},     {0x092A, dmp::Command::kUnmuteAll},
      {0x2F6C, dmp::Command::kLoop},     {0x1474, dmp::Command::kViewPattern},
      {0x1769, dmp::Command::kViewInstruments}, {0x326D, dmp::Command::kViewMessage},
      {0x2F76, dmp::Command::kViewLevels}, {0x2E63, dmp::Command::kViewChannels},
      {0x1E61, dmp::Command::kViewSpectrum}, {0x2C7A, dmp::Command::kWholeScreen},
  };
  for (const Case& c : cases) EXPECT_EQ(dmp::KeyCommand(c.key), c.command) << std::hex << c.key;
  EXPECT_EQ(dmp::MuteChannel(0x0231), 0);
  EXPECT_EQ(dmp::MuteChannel(0x0A39), 8);
  EXPECT_EQ(dmp::MuteChannel(0x0B30), 9);
  EXPECT_EQ(dmp::MuteChannel(0x1E61), -1);
}

// The real DMP.EXE, headless: the DOS command tail, the list in the current
// directory, messages as console lines, and the WAV sink.
TEST(Program, PlaysTheListNamedInItsTail) {
  vt::TempTree tree;
  fixtures::WriteFile(tree.path() + "/A.MOD", fixtures::TestMod(12, 8));
  tree.file("VORKTMP.TMP", "A.MOD\r\nBAD.MOD\r\n");
  tree.file("BAD.MOD", "not a module at all");
  vt::Options o;
  o.program = "DMP.EXE";
  o.args = {"@VORKTMP.TMP", "-S8000", "-L", "-W"};
  o.cwd = tree.path();
  // The programs' directory in the tree, so that a run as an ordinary user
  // makes no private one in /tmp.
  o.env = {{"DMP_WAV", tree.path() + "/out.wav"}, {"VORK_PROGRAMS", tree.path()}};
  vt::Result r = vt::RunHeadless(o);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_NE(r.line_output.find("Ignoring unknown switch -W"), std::string::npos) << r.line_output;
  EXPECT_NE(r.line_output.find("Playing A.MOD"), std::string::npos) << r.line_output;
  EXPECT_NE(r.line_output.find("Skipping BAD.MOD: not a module"), std::string::npos)
      << r.line_output;
  fixtures::Wav w;
  ASSERT_TRUE(fixtures::ReadWav(tree.path() + "/out.wav", w));
  EXPECT_EQ(w.rate, 8000);
  EXPECT_GE(w.frames(), 8u * fixtures::RowFrames(8000));
  EXPECT_LE(w.frames(), 8u * fixtures::RowFrames(8000) + 1200);
}

// Through the platform's drives: a host name that is no DOS name plays by
// its alias, the raw host name finds nothing, and a list that is not in the
// current directory is found in the player's own.
TEST(Program, ResolvesAliasesAndFindsItsListInItsOwnDirectory) {
  vt::TempTree tree;
  tree.dir("PROG");
  tree.dir("MUSIC");
  fixtures::WriteFile(tree.path() + "/MUSIC/A long module name.mod", fixtures::TestMod(12, 8));
  fixtures::WriteFile(tree.path() + "/MUSIC/M\xc3\xbcsik.mod", fixtures::TestMod(14, 8));
  tree.file("PROG/VORKTMP.TMP",
            "C:\\MUSIC\\ALO~17JE.MOD\r\nC:\\MUSIC\\M\x9aSIK.MOD\r\nC:\\MUSIC\\M\xc3\xbcsik.mod\r\n");
  vt::Options o;
  o.program = "DMP.EXE";
  o.args = {"@VORKTMP.TMP", "-S8000", "-L"};
  o.drives = "C=" + tree.path();
  o.cwd = tree.path() + "/MUSIC";
  o.env = {{"DMP_WAV", tree.path() + "/out.wav"}, {"VORK_PROGRAMS", tree.path() + "/PROG"}};
  vt::Result r = vt::RunHeadless(o);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text << r.line_output;
  EXPECT_NE(r.line_output.find("Playing C:\\MUSIC\\ALO~17JE.MOD"), std::string::npos)
      << r.line_output;
  EXPECT_NE(r.line_output.find("Playing C:\\MUSIC\\M\x9aSIK.MOD"), std::string::npos)
      << r.line_output;
  EXPECT_NE(r.line_output.find("sik.mod: not found"), std::string::npos) << r.line_output;
  fixtures::Wav w;
  ASSERT_TRUE(fixtures::ReadWav(tree.path() + "/out.wav", w));
  EXPECT_GE(w.frames(), 16u * fixtures::RowFrames(8000));
  EXPECT_LE(w.frames(), 16u * fixtures::RowFrames(8000) + 2400);
}

}  // namespace

namespace {

// On its screen, through the platform: the alias with the host file's own
// name beside it; run alone, the cursor is left below the screen.
TEST(Program, ShowsTheHostNameAndEndsBelowItsScreen) {
  vt::TempTree tree;
  tree.dir("MUSIC");
  fixtures::WriteFile(tree.path() + "/MUSIC/A long module name.mod", fixtures::TestMod(12, 8));
  vt::Options o;
  o.program = "DMP.EXE";
  o.args = {"C:\\MUSIC\\ALO~17JE.MOD", "-T50", "-L"};
  o.drives = "C=" + tree.path();
  o.cwd = tree.path() + "/MUSIC";
  o.env = {{"SDL_AUDIODRIVER", "dummy"}, {"VORK_PROGRAMS", tree.path()}};
  o.keys = "wait:200 Esc";
  vt::Result r = vt::RunHeadless(o);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text << r.line_output;
  ASSERT_FALSE(r.frames.empty());
  bool named = false;
  for (const vt::Frame& f : r.frames)
    named = named || f.text(9, 2, 69).find("C:\\MUSIC\\ALO~17JE.MOD  (A long module name.mod)") == 0;
  EXPECT_TRUE(named);
  EXPECT_EQ(r.last().cursor_row, 24);
  EXPECT_EQ(r.last().cursor_col, 0);
  EXPECT_TRUE(r.last().cursor_visible);
}

}  // namespace
