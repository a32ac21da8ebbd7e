// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/dos/drives.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "platform/dos/names.h"
#include "tests/dos/tree.h"

namespace {

using dostest::Tree;

// A session state made by the drive set-up alone, from `drives` and `cwd`.
std::unique_ptr<session::State> Init(const std::string& drives, const std::string& cwd = "",
                                     const std::string& programs = "") {
  auto s = std::make_unique<session::State>();
  // Starts from zeros, so a field that the set-up leaves alone reads as unmounted, empty or 0 in
  // the checks.
  std::memset(s.get(), 0, sizeof *s);
  // An empty argument means that the variable is absent, not that it is set to an empty text.
  if (drives.empty())
    unsetenv("VORK_DRIVES");
  else
    setenv("VORK_DRIVES", drives.c_str(), 1);
  char was[PATH_MAX];
  if (!getcwd(was, sizeof was)) was[0] = '\0';
  // The set-up learns the current directory from the process itself, so the process moves there
  // and back again. Later tests then start from the same place.
  if (!cwd.empty()) {
    EXPECT_EQ(chdir(cwd.c_str()), 0);
  }
  // Must be in place before the set-up runs. Left empty, it is filled with the directory of the
  // running program.
  std::snprintf(s->dos.programs_host_dir, sizeof s->dos.programs_host_dir, "%s", programs.c_str());
  dos_init_drives(*s);
  if (!cwd.empty()) {
    EXPECT_EQ(chdir(was), 0);
  }
  // The environment outlives this call and would otherwise configure the next test.
  unsetenv("VORK_DRIVES");
  return s;
}

// Mounted roots are compared in resolved form, as the temporary directory may itself be reached
// through a link. A path that cannot be resolved comes back unchanged.
std::string Real(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? buf : p;
}

// Drives are counted from A: as 0, so 2 is C: and 25 is Z:. Z: is left out of the check because
// the programs directory may have been given a drive of its own.
TEST(Drives, NothingConfiguredMountsTheHostRootOnC) {
  Tree t;
  t.dir("music");
  auto s = Init("", t.at("music"));
  EXPECT_TRUE(s->dos.drives[2].mounted);
  EXPECT_STREQ(s->dos.drives[2].host_root, "/");
  for (int d = 0; d < session::kDrives; ++d)
    if (d != 2 && d != 25) {
      EXPECT_FALSE(s->dos.drives[d].mounted) << char('A' + d);
    }
  EXPECT_EQ(s->dos.current_drive, 2);
  std::string dir = s->dos.drives[2].current_dir;
  // The tree lies in the temporary directory: its first part leads.
  std::string base = vt::TempBase().substr(1);
  base = base.substr(0, base.find('/')) + "\\";
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(dir.substr(0, base.size()), base);
  // The last 6 characters are the backslash and the five letters of MUSIC.
  EXPECT_EQ(dir.substr(dir.size() - 6), "\\MUSIC");
  // Bits 0, 6 and 7 describe diskette drives, and none is mounted here.
  EXPECT_EQ(s->hw.equipment & 0xC1, 0);
}

// Labels are put in capitals and cut to 11 characters, so "a very long label" becomes "A VERY
// LONG". A missing absolute path or a plain file still mounts and draws a complaint, while a
// missing relative path does not mount.
TEST(Drives, EntriesLabelsAndBadEntries) {
  Tree t;
  t.dir("a");
  t.dir("b");
  t.dir("x=y");
  t.dir(" padded ");
  t.file("plain");
  std::string a = Real(t.at("a")), b = Real(t.at("b")), xy = Real(t.at("x=y"));
  std::string padded = Real(t.at(" padded ")), plain = Real(t.at("plain"));
  struct Case {
    std::string drives;
    int drive;
    const char* root;       // null: not mounted
    const char* label;
    const char* complaint;  // the one line on stderr; empty: none
  };
  // The roots point into the strings above, which have to live as long as the table.
  const Case cases[] = {
      {"T=" + a + "=MUSIC", 19, a.c_str(), "MUSIC", ""},
      {"d=" + b, 3, b.c_str(), "", ""},
      {"E=" + a + "=a very long label", 4, a.c_str(), "A VERY LONG", ""},
      {"F=" + a + "/../b", 5, b.c_str(), "", ""},
      {"G" + a, 6, nullptr, nullptr, "no '='"},
      {"1=" + a, 0, nullptr, nullptr, "not a drive letter"},
      {"CD=" + a, 0, nullptr, nullptr, "not a drive letter"},
      {"H=", 7, nullptr, nullptr, "no directory after '='"},
      {"I=relative/dir/nowhere", 8, nullptr, nullptr, "no such directory"},
      {"J=/no/such/dir/yet", 9, "/no/such/dir/yet", "", "no such directory (the drive is not ready"},
      {"K=" + xy, 10, xy.c_str(), "", ""},  // a '=' in an existing directory's name
      {"L=" + xy + "=Tunes", 11, xy.c_str(), "TUNES", ""},
      // Blanks around ';' and '=' are spacing.
      {" M = " + a + " = Tunes ", 12, a.c_str(), "TUNES", ""},
      {"N =" + b + " ; ", 13, b.c_str(), "", ""},
      {"O=\t" + a + "\t", 14, a.c_str(), "", ""},
      {"P=" + padded, 15, padded.c_str(), "", ""},  // unless the blanks are the name's own
      {"Q=" + a + ";q=" + b, 16, a.c_str(), "", "that drive is given already"},
      {"C=" + b, 2, a.c_str(), "", "that drive is given already"},
      {"R=" + plain, 17, plain.c_str(), "", "not a directory"},
      {";;S=" + b + ";;", 18, b.c_str(), "", ""},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // Every row follows a good C: entry. This shows that a bad entry does no harm to its
    // neighbours, and it makes "C=" with b a duplicate, for which the first entry stays.
    auto s = Init("C=" + a + ";" + c.drives);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s->dos.drives[2].mounted) << c.drives << ": the other drives work";
    if (*c.complaint) {
      EXPECT_NE(err.find(c.complaint), std::string::npos) << c.drives << ": " << err;
      // One newline means one complaint, so a bad entry is not reported twice.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.drives << ": " << err;
    } else {
      EXPECT_EQ(err, "") << c.drives;
    }
    const session::Drive& d = s->dos.drives[c.drive];
    if (!c.root) {
      // Rows without a usable letter name drive 0, and A: must then stay unmounted.
      if (c.drive != 2) {
        EXPECT_FALSE(d.mounted) << c.drives;
      }
      continue;
    }
    EXPECT_TRUE(d.mounted) << c.drives;
    EXPECT_STREQ(d.host_root, c.root) << c.drives;
    EXPECT_STREQ(d.label, c.label) << c.drives;
  }

  // Each entry that cannot be used has its line, naming it; the rest mount.
  testing::internal::CaptureStderr();
  // X has no '=' and 7 is no letter, which makes two complaints. Each quotes its entry without the
  // blanks around it, while D and E mount in spite of theirs.
  auto s = Init("C=" + a + "; X " + a + " ; D = " + b + " ; 7=" + b + "; E=" + a);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_NE(err.find("\"X " + a + "\""), std::string::npos) << err;
  EXPECT_NE(err.find("\"7=" + b + "\""), std::string::npos) << err;
  EXPECT_STREQ(s->dos.drives[3].host_root, b.c_str());
  EXPECT_STREQ(s->dos.drives[4].host_root, a.c_str());
}

// One diskette drive sets bit 0, and a second adds bit 6: 0x01 and 0x41. With B: alone, A: is
// mounted on the same directory and the byte bios_0504 is 1.
TEST(Drives, DisketteMountsSetTheEquipmentWord) {
  Tree t;
  std::string p = Real(t.path());
  struct Case {
    std::string drives;
    uint16_t equipment_bits;  // bits 0, 6 and 7
    uint8_t bios_0504;
    bool a_mounted;
  };
  const Case cases[] = {
      {"C=" + p, 0x00, 0, false},
      {"A=" + p + ";C=" + p, 0x01, 0, true},
      {"A=" + p + ";B=" + p + ";C=" + p, 0x41, 0, true},
      {"B=" + p + ";C=" + p, 0x01, 1, true},  // one drive, acting as B:
      {"B=" + p, 0x01, 1, true},
  };
  for (const Case& c : cases) {
    auto s = Init(c.drives);
    // The mask keeps the diskette bits and ignores whatever else the word holds.
    EXPECT_EQ(s->hw.equipment & 0xC1, c.equipment_bits) << c.drives;
    EXPECT_EQ(s->hw.bios_0504, c.bios_0504) << c.drives;
    EXPECT_EQ(s->dos.drives[0].mounted, c.a_mounted) << c.drives;
    if (c.a_mounted) {
      EXPECT_STREQ(s->dos.drives[0].host_root, p.c_str()) << c.drives;
    }
  }
}

// inner lies inside top and both are mounted, so a directory below inner belongs to E:, the deeper
// root, and not to D:.
TEST(Drives, CurrentDirectoryOnTheClosestMount) {
  Tree t;
  t.dir("top");
  t.dir("top/inner");
  t.dir("top/inner/Deep Dir");
  t.dir("elsewhere");
  std::string top = Real(t.at("top")), inner = Real(t.at("top/inner"));
  // The name has a blank and cannot stand as it is in a DOS path. Its alias is computed by the
  // program's own function rather than written out.
  const std::string deep_alias = dosfs::alias_candidate("Deep Dir", 0);
  // D:\ and 27 names of 8: no room left in 255 characters for a file in it.
  std::string deep = "top", nearly = "top";
  // With 27 names the path has 3 + 27 * 8 + 26 = 245 characters, and a backslash and a
  // 12-character file name would make 258. The directory kept at i == 25 has 26 names and 236
  // characters; 13 more make 249, which fits.
  for (int i = 0; i < 27; ++i) {
    t.dir(deep += "/ABCDEFGH");
    if (i == 25) nearly = deep;
  }
  struct Case {
    std::string cwd;
    int drive;
    const char* dir;
  };
  const Case cases[] = {
      {t.at(deep), 24, ""},
      {t.at(nearly), 3, "ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH"},
      {t.at("top"), 3, ""},
      {t.at("top/inner"), 4, ""},
      {t.at("top/inner/Deep Dir"), 4, deep_alias.c_str()},
      {t.at("elsewhere"), 24, ""},  // reached by no drive: on a drive of its own
  };
  for (const Case& c : cases) {
    auto s = Init("D=" + top + ";E=" + inner, c.cwd);
    EXPECT_EQ(s->dos.current_drive, c.drive) << c.cwd;
    EXPECT_STREQ(s->dos.drives[c.drive].current_dir, c.dir) << c.cwd;
    // Drive 24 is Y:. The running program's directory is on neither D: nor E: and takes Z:, so the
    // current directory gets the next letter down.
    if (c.drive == 24) {
      EXPECT_STREQ(s->dos.drives[24].host_root, Real(c.cwd).c_str());
    }
  }
}

// A programs directory below a mounted drive is named by its path there, with aliases for long
// names. One outside gets a free letter counted down from Z:, so Y: when Z: is configured.
TEST(Drives, ProgramsDirectoryIsAlwaysReachable) {
  Tree t;
  t.dir("mnt");
  t.dir("mnt/vork");
  t.dir("apart");
  t.dir("mnt/a-rather-long-directory-name-for-programs");
  t.dir("mnt/a-rather-long-directory-name-for-programs/and-deeper-still");
  t.dir("mnt/a-rather-long-directory-name-for-programs/and-deeper-still/and-more");
  std::string mnt = Real(t.at("mnt"));
  std::string deep =
      Real(t.at("mnt/a-rather-long-directory-name-for-programs/"
                "and-deeper-still/and-more"));
  const std::string deep_dos = "C:\\" +
                               dosfs::alias_candidate("a-rather-long-directory-name-for-programs", 0) +
                               "\\" + dosfs::alias_candidate("and-deeper-still", 0) + "\\AND-MORE";
  struct Case {
    std::string drives, programs;
    const char* dos_dir;
    int mounted_on;  // -1: no extra drive
  };
  const Case cases[] = {
      {"C=" + mnt, Real(t.at("mnt/vork")), "C:\\VORK", -1},
      {"C=" + mnt, Real(t.at("apart")), "Z:\\", 25},
      {"C=" + mnt + ";Z=" + mnt, Real(t.at("apart")), "Y:\\", 24},
      {"C=" + mnt, deep, deep_dos.c_str(), -1},
  };
  for (const Case& c : cases) {
    // The current directory is on C:, so it does not take one of the spare letters itself.
    auto s = Init(c.drives, mnt, c.programs);
    EXPECT_STREQ(s->dos.programs_dos_dir, c.dos_dir) << c.programs;
    if (c.mounted_on >= 0) {
      EXPECT_STREQ(s->dos.drives[c.mounted_on].host_root, c.programs.c_str());
    }
  }
}

TEST(Drives, ProgramsDirectoryTooLongForTheLauncherGetsADrive) {
  Tree t;
  std::string rel = "mnt";
  t.dir(rel);
  // Five names of 8 characters, the 4 backslashes between them and "C:\" in front add up to 47.
  // The directory is reachable on C:, so only its length can cause the extra drive.
  for (const char* d : {"aaaaaaaa", "bbbbbbbb", "cccccccc", "dddddddd", "eeeeeeee"}) {
    rel += std::string("/") + d;
    t.dir(rel);
  }
  std::string mnt = Real(t.at("mnt")), programs = Real(t.at(rel));
  auto s = Init("C=" + mnt, "", programs);  // C:\AAAAAAAA\...\EEEEEEEE is 47 characters
  EXPECT_STREQ(s->dos.programs_dos_dir, "Z:\\");
  EXPECT_STREQ(s->dos.drives[25].host_root, programs.c_str());
}

TEST(Drives, ProgramsDirectoryDefaultsToTheRunningProgram) {
  auto s = Init("");
  char exe[PATH_MAX];
  // The link leads to the test program itself, and cutting at the last slash leaves its directory.
  ASSERT_TRUE(realpath("/proc/self/exe", exe));
  *std::strrchr(exe, '/') = '\0';
  EXPECT_STREQ(s->dos.programs_host_dir, exe);
  // Where the tests were built is not known here, so the DOS path is only checked for not being
  // empty.
  EXPECT_NE(s->dos.programs_dos_dir[0], '\0');
}

}  // namespace
