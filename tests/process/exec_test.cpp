// EXEC of host files and the exit status word, in a session mounted on a
// temporary tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "tests/dos/tree.h"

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

}  // namespace
