// SPDX-License-Identifier: GPL-2.0-or-later
// EXEC of host files and the exit status word, in a session mounted on a
// temporary tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/dos.h"
#include "tests/dos/tree.h"
#include "tests/support/users.h"

namespace {

// Starts programs with dos::exec and checks both the error it returns and the status word left
// behind. Each test gets a fresh temporary tree mounted as C:, with a fixture program in it as
// END.EXE that ends the way its command tail asks. Run builds the tail and the other parameters;
// dos::child_status() then tells how the program ended, and reading it clears it. The tests go
// from plain endings to files that cannot load, then to who owns files and links, and last to a
// directory swapped during the start.
struct Exec : ::testing::Test {
  dostest::Tree t;

  void SetUp() override {
    std::filesystem::copy_file(ENDING_FIXTURE, t.at("END.EXE"));
    t.dir("home");
    dostest::Session("C=" + t.path(), t.at("home"));
  }
  void TearDown() override { unsetenv("VORK_DRIVES"); }

  // The tail has the DOS layout: a length byte, the text, then a carriage return that the length
  // leaves out, so " 7" becomes 2, ' ', '7', 13. The text may be at most 126 characters, or the
  // return would fall outside the 128 bytes.
  static dos::Error Run(const char* path, const std::string& tail_text = "") {
    uint8_t tail[128] = {static_cast<uint8_t>(tail_text.size())};
    tail_text.copy(reinterpret_cast<char*>(tail + 1), tail_text.size());
    tail[1 + tail_text.size()] = '\r';
    // One zeroed block serves as both FCBs.
    uint8_t fcb[37] = {};
    return dos::exec(path, dos::ExecParams{nullptr, tail, fcb, fcb});
  }
};

TEST_F(Exec, StatusWordSaysHowTheProgramEndedAndIsClearedWhenRead) {
  // The low byte is the exit code and the high byte the way it ended: 255 stays 0x00FF, while a
  // break gives 0x0100 and a crash 0x0200.
  struct Case {
    const char* tail;
    uint16_t status;
  } cases[] = {
      {" 0", 0x0000}, {" 7", 0x0007}, {" 255", 0x00FF}, {" break", 0x0100}, {" crash", 0x0200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    ASSERT_EQ(Run("C:\\END.EXE", c.tail), dos::kOk);
    EXPECT_EQ(dos::child_status(), c.status);
    EXPECT_EQ(dos::child_status(), 0);
  }
}

TEST_F(Exec, WhatCannotBeLoadedDidNotStart) {
  // Marked executable, so that its contents alone are what stops it.
  t.file("JUNK.EXE", "not a program\r\n");
  chmod(t.at("JUNK.EXE").c_str(), 0755);
  // The host reports a missing interpreter as a missing file, though the script itself is there.
  t.file("SCRIPT.EXE", "#!/nonexistent/interpreter\n");
  chmod(t.at("SCRIPT.EXE").c_str(), 0755);
  // The same program as END.EXE, which does run; only the execute bits are taken away.
  std::filesystem::copy_file(ENDING_FIXTURE, t.at("PLAIN.EXE"));
  chmod(t.at("PLAIN.EXE").c_str(), 0644);
  t.dir("DIR.EXE");
  struct Case {
    const char* path;
    dos::Error error;
  } cases[] = {
      {"C:\\JUNK.EXE", dos::kBadFormat},       // the host cannot load it
      {"C:\\SCRIPT.EXE", dos::kFileNotFound},  // what it needs to run is missing
      {"C:\\PLAIN.EXE", dos::kBadFormat},      // not executable
      {"C:\\DIR.EXE", dos::kFileNotFound},        {"C:\\NOSUCH.EXE", dos::kFileNotFound},
      {"C:\\NODIR\\END.EXE", dos::kPathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A program that ends with 9 goes before each refusal. After the failed start the word must
    // hold neither that 9 nor the 5 the refused program was asked for.
    ASSERT_EQ(Run("C:\\END.EXE", " 9"), dos::kOk);
    EXPECT_EQ(dos::child_status(), 9);
    EXPECT_EQ(Run(c.path, " 5"), c.error);
    EXPECT_EQ(dos::child_status(), 0) << "nothing ended";
  }
}

// Only a file the user controls runs: the user's or root's, that no one else
// can write, reached through no link of someone else's, a directory's or its
// own. The directories it lies in do not matter: what runs is the file that
// was checked.
TEST_F(Exec, OnlyFilesTheUserControlsRun) {
  const bool root = vt::CanSwitchUsers();
  const uid_t other = vt::kOtherUser;
  // Each make gets a directory with a P.EXE that would run, and changes one thing about it. Two
  // cases start the program by another path, through a link named TOOLS.
  struct Case {
    const char* what;
    bool needs_root;
    std::function<void(const std::string& dir)> make;  // makes dir/P.EXE
    dos::Error error;
    const char* run = "C:\\HOME\\D\\P.EXE";
  } cases[] = {
      {"the user's own", false, [](const std::string&) {}, dos::kOk},
      {"others may write it", false,
       [](const std::string& d) { chmod((d + "/P.EXE").c_str(), 0757); }, dos::kAccessDenied},
      {"another user's", true,
       [&](const std::string& d) { ASSERT_EQ(chown((d + "/P.EXE").c_str(), other, other), 0); },
       dos::kAccessDenied},
      {"a group of others may write it", true,
       [&](const std::string& d) {
         // The owner stays the user, so the group's right to write is all that can refuse it.
         ASSERT_EQ(chown((d + "/P.EXE").c_str(), geteuid(), other), 0);
         chmod((d + "/P.EXE").c_str(), 0775);
       },
       dos::kAccessDenied},
      {"in a directory anyone may change", false,
       [](const std::string& d) { chmod(d.c_str(), 0777); }, dos::kOk},
      {"in a sticky directory anyone may write", false,
       [](const std::string& d) { chmod(d.c_str(), 01777); }, dos::kOk},
      {"in another user's directory", true,
       [&](const std::string& d) { ASSERT_EQ(chown(d.c_str(), other, other), 0); }, dos::kOk},
      {"the user's own with a second link", false,
       [](const std::string& d) { ASSERT_EQ(link((d + "/P.EXE").c_str(), (d + "/Q").c_str()), 0); },
       dos::kOk},
      {"through another user's link", true,
       [&](const std::string& d) {
         // The program keeps its owner and only the link is the other user's. lchown changes the
         // link itself, where chown would follow it to REAL.EXE.
         std::filesystem::rename(d + "/P.EXE", d + "/REAL.EXE");
         ASSERT_EQ(symlink("REAL.EXE", (d + "/P.EXE").c_str()), 0);
         ASSERT_EQ(lchown((d + "/P.EXE").c_str(), other, other), 0);
       },
       dos::kAccessDenied},
      {"through the user's own link to a program elsewhere", false,
       [&](const std::string& d) {
         std::filesystem::remove(d + "/P.EXE");
         ASSERT_EQ(symlink(t.at("END.EXE").c_str(), (d + "/P.EXE").c_str()), 0);
       },
       dos::kOk},
      {"through the user's own link into a directory anyone may change", false,
       [&](const std::string& d) {
         t.dir("open");
         chmod(t.at("open").c_str(), 0777);
         std::filesystem::rename(d + "/P.EXE", t.at("open/P.EXE"));
         ASSERT_EQ(symlink(t.at("open/P.EXE").c_str(), (d + "/P.EXE").c_str()), 0);
       },
       dos::kOk},
      {"through another user's link to its directory", true,
       [&](const std::string& d) {
         // As with the file link, but the foreign link is now a directory on the way, and the
         // program behind it is still the user's.
         t.dir("open");
         std::filesystem::rename(d + "/P.EXE", t.at("open/P.EXE"));
         ASSERT_EQ(symlink(t.at("open").c_str(), (d + "/TOOLS").c_str()), 0);
         ASSERT_EQ(lchown((d + "/TOOLS").c_str(), other, other), 0);
       },
       dos::kAccessDenied, "C:\\HOME\\D\\TOOLS\\P.EXE"},
      {"through the user's own link to its directory", false,
       [&](const std::string& d) {
         // The same layout as the case before except for the link's owner, which is what turns the
         // refusal into a start.
         t.dir("open");
         std::filesystem::rename(d + "/P.EXE", t.at("open/P.EXE"));
         ASSERT_EQ(symlink(t.at("open").c_str(), (d + "/TOOLS").c_str()), 0);
       },
       dos::kOk, "C:\\HOME\\D\\TOOLS\\P.EXE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without root the cases that give files away are passed over and the others still run.
    if (c.needs_root && !root) continue;
    std::error_code ec;
    // A case leaves its links, modes and owners behind, so both directories are made anew.
    // remove_all deletes a link and not what it points to, so END.EXE survives.
    std::filesystem::remove_all(t.at("open"), ec);
    std::filesystem::remove_all(t.at("home/D"), ec);
    t.dir("home/D");
    std::filesystem::copy_file(ENDING_FIXTURE, t.at("home/D/P.EXE"));
    c.make(t.at("home/D"));
    EXPECT_EQ(Run(c.run, " 4"), c.error);
    // The 4 comes from the tail and shows that the program really ran; a refused one leaves 0.
    EXPECT_EQ(dos::child_status(), c.error == dos::kOk ? 4 : 0);
    chmod(t.at("home/D").c_str(), 0755);
  }
}

// What starts is the file that was checked. A directory on the program's
// path is swapped, as fast as the host can, with another user's (their
// link to a directory of theirs, or their own directory renamed into its
// place) while the program is started again and again: the other user's
// program, which would end with 66, never runs.
TEST_F(Exec, ADirectorySwappedWhileProgramsStartNeverRunsAnotherUsersProgram) {
  if (!vt::CanSwitchUsers()) GTEST_SKIP() << "another user's files need root to make";
  const uid_t other = vt::kOtherUser;
  struct Case {
    const char* what;
    bool as_link;
  } cases[] = {{"their link to their directory", true}, {"their directory renamed in", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    std::filesystem::remove_all(t.at("home/D"), ec);
    std::filesystem::remove_all(t.at("theirs"), ec);
    t.dir("home/D");
    t.dir("home/D/TOOLS");
    std::filesystem::copy_file(ENDING_FIXTURE, t.at("home/D/TOOLS/P.EXE"));
    t.dir("theirs");
    // Ends with 66 where the user's program ends with 4, so the status tells which of the two ran.
    t.file("theirs/P.EXE", "#!/bin/sh\nexit 66\n");
    chmod(t.at("theirs/P.EXE").c_str(), 0755);
    vt::GiveTo(t.at("theirs"), other);
    if (c.as_link) {
      // ALT lies beside TOOLS, because an exchange needs both names to exist on one file system.
      ASSERT_EQ(symlink(t.at("theirs").c_str(), t.at("home/D/ALT").c_str()), 0);
      ASSERT_EQ(lchown(t.at("home/D/ALT").c_str(), other, other), 0);
    } else {
      // Renamed after it was given away, so ALT is the other user's directory itself, with no link
      // between.
      std::filesystem::rename(t.at("theirs"), t.at("home/D/ALT"));
    }
    std::atomic<bool> stop{false};
    // RENAME_EXCHANGE swaps the two names in one step. TOOLS is there at every moment and leads
    // either to the user's directory or to the other's; two plain renames would leave gaps in
    // which nothing is found.
    std::thread swapper([&] {
      std::string a = t.at("home/D/TOOLS"), b = t.at("home/D/ALT");
      while (!stop) renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    });
    int theirs = 0, ours = 0;
    for (int run = 0; run < 60; ++run) {
      // A start that meets the other user's directory may be refused. That is a right answer, and
      // the run counts for neither side.
      if (Run("C:\\HOME\\D\\TOOLS\\P.EXE", " 4") != dos::kOk) continue;
      uint16_t status = dos::child_status();
      theirs += status == 66;
      ours += status == 4;
    }
    // Set before the join, as the swapper's loop has no other end.
    stop = true;
    swapper.join();
    EXPECT_EQ(theirs, 0) << ours << " runs of the user's own program";
  }
}

}  // namespace
