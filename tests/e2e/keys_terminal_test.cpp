// SPDX-License-Identifier: GPL-2.0-or-later
// Keys in a real terminal: a paste arrives whole, in order, however much
// the BIOS buffer holds; what the terminal says of itself is no key.
#include <gtest/gtest.h>

#include <string>

#include "common/start_token.h"
#include "tests/support/headless.h"
#include "tests/support/tmux.h"

namespace {

using vt::TempTree;
using vt::Tmux;

struct Browser {
  TempTree tree;
  std::unique_ptr<Tmux> tmux;
  explicit Browser(const std::vector<std::string>& env = {}) {
    tree.file("music/ONE/TWO/THREE/FOUND.MOD", "f");
    tree.file("music/HERE.MOD", "h");
    tree.file("music/VORK.CFG", "C:\\MUSIC\r\n\r\nDMP.EXE\r\n0\r\n");
    std::vector<std::string> all = env;
    all.push_back("VORK_DRIVES=C=" + tree.path());
    std::string script = "'" + vt::DosProgram("vorkui.exe") + "' " + StartToken +
                         "; echo; echo EXIT $?; exec sleep 600";
    tmux = std::make_unique<Tmux>(std::vector<std::string>{"sh", "-c", script},
                                  tree.path() + "/music", all);
  }
  bool Shown() { return tmux->WaitFor("HERE.MOD") && tmux->WaitFor(" of "); }
};

// Every key of the paste counts: 93 letters, 93 Backspaces that take them
// back, and the directory. A key lost anywhere names another directory.
TEST(KeysInTerminal, APasteIntoTheDirectoryDialogArrivesWhole) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  Browser b;
  ASSERT_TRUE(b.Shown()) << b.tmux->Dump();
  b.tmux->Send("M-f");
  ASSERT_TRUE(b.tmux->WaitFor("Change directory")) << b.tmux->Dump();
  b.tmux->Send("c");
  ASSERT_TRUE(b.tmux->WaitFor("Please input new dir")) << b.tmux->Dump();
  std::string paste = std::string(93, 'x') + std::string(93, '\x7f') + "ONE\\TWO\\THREE\\";
  ASSERT_EQ(paste.size(), 200u);
  b.tmux->Send(paste, true);
  b.tmux->Send("Enter");
  ASSERT_TRUE(b.tmux->WaitFor("1 Files")) << b.tmux->Dump();
  b.tmux->Send("Escape");  // the File menu, still open over the list
  EXPECT_TRUE(b.tmux->WaitFor("FOUND.MOD")) << b.tmux->Dump();
  EXPECT_EQ(b.tmux->Dump().find("INVALID"), std::string::npos) << b.tmux->Dump();
}

// A colour answer and a multiplexer's report typed into the browser: no
// Esc that quits, no letters that act.
TEST(KeysInTerminal, TerminalAnswersDoNothing) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    Browser b({std::string("LANG=") + locale});
    ASSERT_TRUE(b.Shown()) << b.tmux->Dump();
    auto before = b.tmux->Screen();
    b.tmux->Send("\x1b]11;rgb:0000/0000/0000\x07\x1bP1$r0m\x1b\\\x1b_Gi=1;OK\x1b\\", true);
    // Text with bytes of 0x80 and more is no Alt key either: π, 日 and ب
    // would open Options and File and quit if they were read as Meta.
    b.tmux->Send("\xcf\x80\xe6\x97\xa5\xd8\xa8", true);
    b.tmux->Send("Down");  // moves the highlight: the program is still there, reading keys
    b.tmux->Send("F1");
    EXPECT_TRUE(b.tmux->WaitFor("H E L P")) << b.tmux->Dump();
    std::string screen = b.tmux->Dump();
    EXPECT_EQ(screen.find("EXIT"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Playback rate"), std::string::npos) << "Options opened\n" << screen;
    EXPECT_EQ(screen.find("Change directory"), std::string::npos) << "File opened\n" << screen;
  }
}

}  // namespace
