// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos.h"
#include "platform/dos/names.h"
#include "platform/host.h"
#include "tests/dos/tree.h"

namespace {

using dostest::Session;
using dostest::Tree;

// Drive numbers here count from 1, with 0 for the current drive, so 3 is C:. set_current_drive and
// current_drive count from 0, where C: is 2. A failure comes back as text such as "error 15", so
// one string comparison covers both outcomes.
std::string CurrentDir(uint8_t drive = 0) {
  char out[256];
  dos::Error e = dos::get_current_dir(drive, out);
  return e ? "error " + std::to_string(e) : std::string(out);
}

// The alias of the host directory "Old Stuff".
const std::string kOld = dosfs::alias_candidate("Old Stuff", 0);

// D: is mounted on a directory inside the tree of C:, so a host path under "other" can be reached
// through two drives. ResolveAndBack depends on that overlap.
class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    t.dir("Mods");
    t.dir("Mods/new");
    t.dir("Mods/Old Stuff");
    t.file("Mods/tune.mod", "x");
    t.dir("other");
    Session("C=" + t.path() + ";D=" + t.at("other"), t.path());
  }
  Tree t;
};

TEST_F(Paths, ChangeDirTable) {
  struct Case {
    const char* from;  // made current first; null: the root
    std::string path;
    dos::Error error;
    // Written as get_current_dir gives it, without drive letter or leading backslash, so the root
    // is an empty string.
    std::string dir_after;  // the current directory of C: afterwards
  };
  const Case cases[] = {
      {nullptr, "MODS", dos::kOk, "MODS"},
      {nullptr, "mods\\NEW", dos::kOk, "MODS\\NEW"},
      {nullptr, "c:\\mods\\new\\", dos::kOk, "MODS\\NEW"},
      {nullptr, "C:/Mods/New", dos::kOk, "MODS\\NEW"},
      {"MODS", "NEW", dos::kOk, "MODS\\NEW"},
      {"MODS\\NEW", "..", dos::kOk, "MODS"},
      {"MODS\\NEW", "..\\..", dos::kOk, ""},
      {"MODS\\NEW", "\\", dos::kOk, ""},
      {"MODS", ".\\" + kOld, dos::kOk, "MODS\\" + kOld},
      {"MODS", "C:NEW", dos::kOk, "MODS\\NEW"},
      {nullptr, "..", dos::kPathNotFound, ""},
      {nullptr, "NOWHERE", dos::kPathNotFound, ""},
      {nullptr, "MODS\\TUNE.MOD", dos::kPathNotFound, ""},   // a file is no directory
      {nullptr, "MODS\\Old Stuff", dos::kPathNotFound, ""},  // host names are not DOS names
      {nullptr, "MODSXXXXX", dos::kPathNotFound, ""},        // never cut to "MODSXXXX"
      {nullptr, "", dos::kPathNotFound, ""},
      {"MODS", "Q:\\", dos::kInvalidDrive, "MODS"},
      {"MODS", "1:\\", dos::kInvalidDrive, "MODS"},
  };
  for (const Case& c : cases) {
    // Each row starts from the root, or the directory left by the row before would decide what a
    // relative path means.
    ASSERT_EQ(dos::change_dir("C:\\"), dos::kOk);
    if (c.from) {
      ASSERT_EQ(dos::change_dir(c.from), dos::kOk) << c.from;
    }
    EXPECT_EQ(dos::change_dir(c.path.c_str()), c.error) << c.path;
    // Checked after failures too: a refused change must leave the current directory as it was.
    EXPECT_EQ(CurrentDir(3), c.dir_after) << c.path;
  }
}

TEST_F(Paths, EachDriveKeepsItsOwnCurrentDirectory) {
  // The call returns the number of drives, not an error code.
  ASSERT_EQ(dos::set_current_drive(2), session::kDrives);
  ASSERT_EQ(dos::change_dir("MODS"), dos::kOk);
  ASSERT_EQ(dos::change_dir("D:\\"), dos::kOk);
  EXPECT_EQ(dos::current_drive(), 2) << "change_dir leaves the current drive alone";
  EXPECT_EQ(CurrentDir(0), "MODS");
  dos::set_current_drive(3);
  EXPECT_EQ(dos::current_drive(), 3);
  EXPECT_EQ(CurrentDir(0), "");
  // The directory of C: outlives the switch to D:, and is asked for here by number.
  EXPECT_EQ(CurrentDir(3), "MODS");
  dos::set_current_drive(17);  // not mounted: stays
  EXPECT_EQ(dos::current_drive(), 3);
  // 18 counted from 1 is the same drive as 17 counted from 0 above.
  EXPECT_EQ(CurrentDir(18), "error 15");
  EXPECT_EQ(CurrentDir(200), "error 15");
}

TEST_F(Paths, ResolveAndBack) {
  std::string host;
  ASSERT_EQ(host::resolve("c:\\mods\\TUNE.mod", host), dos::kOk);
  EXPECT_EQ(host, t.at("Mods/tune.mod"));
  EXPECT_EQ(host::to_dos(host), "C:\\MODS\\TUNE.MOD");
  ASSERT_EQ(host::resolve(("C:\\MODS\\" + kOld).c_str(), host), dos::kOk);
  EXPECT_EQ(host, t.at("Mods/Old Stuff"));
  EXPECT_EQ(host::to_dos(t.at("Mods/Old Stuff")), "C:\\MODS\\" + kOld);
  // Neither this file nor later.txt below exists. An absent name can be translated only if it
  // already fits 8.3, as LATER.TXT does once in upper case.
  EXPECT_EQ(host::to_dos(t.at("Mods/not yet named.txt")), "") << "no 8.3 name to give";
  EXPECT_EQ(host::to_dos(t.at("Mods/later.txt")), "C:\\MODS\\LATER.TXT");
  EXPECT_EQ(host::to_dos("/"), "") << "no drive reaches the host root";
  EXPECT_EQ(host::to_dos(t.at("other")), "D:\\") << "the closest mount wins";
  // A missing last part gives file not found; a missing directory on the way, as in the next
  // check, gives path not found.
  EXPECT_EQ(host::resolve("C:\\MODS\\NONE.MOD", host), dos::kFileNotFound);
  EXPECT_EQ(host::resolve("C:\\NONE\\TUNE.MOD", host), dos::kPathNotFound);
  ASSERT_EQ(dos::change_dir("C:\\MODS\\NEW"), dos::kOk);
  dos::set_current_drive(2);
  EXPECT_EQ(host::current_dir(), t.at("Mods/new"));
}

TEST_F(Paths, PathsLongerThanDosHoldsAreRefused) {
  // A chain of directories whose DOS path passes 255 characters.
  std::string rel, dos = "C:";
  for (int i = 0; i < 30; ++i) {
    rel += (rel.empty() ? "" : "/") + std::string("dir") + std::to_string(10000 + i);
    t.dir(rel);
    std::string next = dos + "\\DIR" + std::to_string(10000 + i);
    // Each level adds 9 characters to "C:", so 28 levels make 2 + 28 * 9 = 254 and a 29th would
    // make 263. The DOS path stops growing there, while the host chain goes on to 30 levels.
    if (next.size() <= 255) dos = next;
  }
  // The local string does not hide the namespace: a name before "::" is looked up only among
  // namespaces and types.
  EXPECT_EQ(dos::change_dir(dos.c_str()), dos::kOk);
  // (254 - 2) / 9 is 28, which names DIR10028, the next directory of the chain. It exists on the
  // host, so only the length can be the reason for the refusal.
  std::string too_long = dos + "\\DIR" + std::to_string(10000 + (dos.size() - 2) / 9);
  ASSERT_GT(too_long.size(), 255u);
  EXPECT_EQ(dos::change_dir(too_long.c_str()), dos::kPathNotFound);
  EXPECT_EQ(CurrentDir(3), dos.substr(3)) << "the last directory that fits stays current";
  // Relative to a current directory that is already near the limit.
  EXPECT_EQ(dos::change_dir(("DIR" + std::to_string(10000 + (dos.size() - 2) / 9)).c_str()),
            dos::kPathNotFound);
  std::string host;
  EXPECT_EQ(host::resolve(too_long.c_str(), host), dos::kPathNotFound);
  EXPECT_EQ(host::to_dos(t.at(rel)), "");
  // A text longer than 255 characters is refused even when "..\" would bring it back.
  std::string dots = "C:\\MODS";
  while (dots.size() < 300) dots += "\\NEW\\..";
  // The text has 7 + 42 * 7 = 301 characters, though followed step by step it would lead back to
  // C:\MODS.
  EXPECT_EQ(dos::change_dir(dots.c_str()), dos::kPathNotFound);
}

TEST_F(Paths, VanishedDirectoriesAndDrives) {
  ASSERT_EQ(dos::change_dir("C:\\MODS\\NEW"), dos::kOk);
  ASSERT_EQ(rmdir(t.at("Mods/new").c_str()), 0);
  dos::set_current_drive(2);
  // The current directory is remembered as a path, but even "." needs the directory to exist. ".."
  // still works, since MODS is there.
  EXPECT_EQ(dos::change_dir("."), dos::kPathNotFound);
  EXPECT_EQ(dos::change_dir(".."), dos::kOk);
  EXPECT_EQ(CurrentDir(), "MODS");
  ASSERT_EQ(rmdir(t.at("other").c_str()), 0);
  // When the mounted directory itself is gone the error is about the drive, not the path.
  EXPECT_EQ(dos::change_dir("D:\\"), dos::kDriveNotReady);
  std::string host;
  EXPECT_EQ(host::resolve("D:\\X", host), dos::kDriveNotReady);
}

}  // namespace
