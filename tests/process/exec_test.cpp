// EXEC of host files and the exit status word, in a session mounted on a
// temporary tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/dos.h"
#include "tests/dos/tree.h"
#include "tests/support/users.h"

namespace {

struct Exec : ::testing::Test {
  dostest::Tree t;

  void SetUp() override {
    std::filesystem::copy_file(ENDING_FIXTURE, t.at("END.EXE"));
    t.dir("home");
    dostest::Session("C=" + t.path(), t.at("home"));
  }
  void TearDown() override { unsetenv("VORK_DRIVES"); }

  static dos::Error Run(const char* path, const std::string& tail_text = "") {
    uint8_t tail[128] = {static_cast<uint8_t>(tail_text.size())};
    tail_text.copy(reinterpret_cast<char*>(tail + 1), tail_text.size());
    tail[1 + tail_text.size()] = '\r';
    uint8_t fcb[37] = {};
    return dos::exec(path, dos::ExecParams{nullptr, tail, fcb, fcb});
  }
};

TEST_F(Exec, StatusWordSaysHowTheProgramEndedAndIsClearedWhenRead) {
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
  t.file("JUNK.EXE", "not a program\r\n");
  chmod(t.at("JUNK.EXE").c_str(), 0755);
  t.file("SCRIPT.EXE", "#!/nonexistent/interpreter\n");
  chmod(t.at("SCRIPT.EXE").c_str(), 0755);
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
    ASSERT_EQ(Run("C:\\END.EXE", " 9"), dos::kOk);
    EXPECT_EQ(dos::child_status(), 9);
    EXPECT_EQ(Run(c.path, " 5"), c.error);
    EXPECT_EQ(dos::child_status(), 0) << "nothing ended";
  }
}

// Only a file the user controls runs: the user's or root's, that no one else
// can write, in directories no one else can change it in (a sticky one
// protects it), reached through no link of someone else's.
TEST_F(Exec, OnlyFilesTheUserControlsRun) {
  const bool root = vt::CanSwitchUsers();
  const uid_t other = vt::kOtherUser;
  struct Case {
    const char* what;
    bool needs_root;
    std::function<void(const std::string& dir)> make;  // makes dir/P.EXE
    dos::Error error;
  } cases[] = {
      {"the user's own", false, [](const std::string&) {}, dos::kOk},
      {"others may write it", false,
       [](const std::string& d) { chmod((d + "/P.EXE").c_str(), 0757); }, dos::kAccessDenied},
      {"another user's", true,
       [&](const std::string& d) { ASSERT_EQ(chown((d + "/P.EXE").c_str(), other, other), 0); },
       dos::kAccessDenied},
      {"a group of others may write it", true,
       [&](const std::string& d) {
         ASSERT_EQ(chown((d + "/P.EXE").c_str(), geteuid(), other), 0);
         chmod((d + "/P.EXE").c_str(), 0775);
       },
       dos::kAccessDenied},
      {"in a directory anyone may change", false,
       [](const std::string& d) { chmod(d.c_str(), 0777); }, dos::kAccessDenied},
      {"in a sticky directory anyone may write", false,
       [](const std::string& d) { chmod(d.c_str(), 01777); }, dos::kOk},
      {"in another user's directory", true,
       [&](const std::string& d) { ASSERT_EQ(chown(d.c_str(), other, other), 0); },
       dos::kAccessDenied},
      {"through another user's link", true,
       [&](const std::string& d) {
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
       dos::kAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && !root) continue;
    std::error_code ec;
    std::filesystem::remove_all(t.at("open"), ec);
    std::filesystem::remove_all(t.at("home/D"), ec);
    t.dir("home/D");
    std::filesystem::copy_file(ENDING_FIXTURE, t.at("home/D/P.EXE"));
    c.make(t.at("home/D"));
    EXPECT_EQ(Run("C:\\HOME\\D\\P.EXE", " 4"), c.error);
    EXPECT_EQ(dos::child_status(), c.error == dos::kOk ? 4 : 0);
    chmod(t.at("home/D").c_str(), 0755);
  }
}

}  // namespace
