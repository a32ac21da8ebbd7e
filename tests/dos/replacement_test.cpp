// SPDX-License-Identifier: GPL-2.0-or-later
// Writing a whole file anew (create_replacement and commit): whose file may
// be replaced, what mode and group the new one gets, and what a killed save
// left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "tests/dos/tree.h"
#include "tests/support/users.h"

namespace {

using dostest::Session;
using dostest::Tree;

dos::Error Save(const char* path, const std::string& bytes) {
  dos::Handle h;
  if (dos::Error e = dos::create_replacement(path, h)) return e;
  uint16_t done = 0;
  dos::write(h, bytes.data(), static_cast<uint16_t>(bytes.size()), done);
  return dos::commit(h);
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

class Replacement : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("VORK_FAULTS");
    t.dir("Data");
    Session("C=" + t.path());
  }
  void TearDown() override { unsetenv("VORK_FAULTS"); }
  Tree t;
};

// Another user's file is never replaced, changed or deleted, wherever it
// lies and however it is reached; the user's own is.
TEST_F(Replacement, OnlyTheUsersOwnFileIsReplaced) {
  if (!vt::CanSwitchUsers()) GTEST_SKIP() << "needs root to make another user's file";
  const struct {
    const char* what;
    uid_t owner;
    bool through_own_link;
    bool replaced;
  } cases[] = {
      {"the user's own", 0, false, true},
      {"the user's own through the user's link", 0, true, true},
      {"another user's", vt::kOtherUser, false, false},
      {"another user's through the user's link", vt::kOtherUser, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(t.at("Data/cfg.txt"));
    std::filesystem::remove(t.at("Data/target.txt"));
    std::string file = c.through_own_link ? "Data/target.txt" : "Data/cfg.txt";
    t.file(file, "theirs");
    ASSERT_EQ(lchown(t.at(file).c_str(), c.owner, c.owner), 0);
    if (c.through_own_link) t.link("target.txt", "Data/cfg.txt");
    struct stat before = StatOf(t.at(file));
    dos::Error e = Save("C:\\DATA\\CFG.TXT", "mine");
    struct stat after = StatOf(t.at(file));
    if (c.replaced) {
      EXPECT_EQ(e, dos::kOk);
      EXPECT_EQ(t.read(file), "mine");
    } else {
      EXPECT_EQ(e, dos::kAccessDenied);
      EXPECT_EQ(t.read(file), "theirs");
      EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a new one";
      EXPECT_EQ(after.st_uid, c.owner);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.at("Data")), {}),
              c.through_own_link ? 2 : 1)
        << "no temporary left";
  }
}

// The group of the old file stays with the new one; where the user may not
// give the new file that group, the group it gets is given nothing.
TEST_F(Replacement, TheGroupOfTheOldFileIsKept) {
  if (!vt::CanSwitchUsers()) GTEST_SKIP() << "needs root to give a file a group of another";
  constexpr gid_t kShared = 61003;
  t.file("Data/cfg.txt", "old");
  ASSERT_EQ(chown(t.at("Data/cfg.txt").c_str(), geteuid(), kShared), 0);
  ASSERT_EQ(chmod(t.at("Data/cfg.txt").c_str(), 0640), 0);
  ASSERT_EQ(Save("C:\\DATA\\CFG.TXT", "new"), dos::kOk);
  struct stat st = StatOf(t.at("Data/cfg.txt"));
  EXPECT_EQ(st.st_gid, kShared);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(t.read("Data/cfg.txt"), "new");

  // An ordinary user outside that group.
  uid_t user = vt::OrdinaryUser();
  vt::GiveTo(t.path(), user);
  ASSERT_EQ(chown(t.at("Data/cfg.txt").c_str(), user, kShared), 0);
  ASSERT_EQ(chmod(t.at("Data/cfg.txt").c_str(), 0640), 0);
  EXPECT_EQ(vt::AsUser(user,
                       [&] {
                         EXPECT_EQ(Save("C:\\DATA\\CFG.TXT", "newer"), dos::kOk);
                         return 0;
                       }),
            0);
  st = StatOf(t.at("Data/cfg.txt"));
  EXPECT_EQ(t.read("Data/cfg.txt"), "newer");
  EXPECT_EQ(st.st_gid, user);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "the user's own group reads nothing it could not before";
}

// A file system that keeps no modes or owners (FAT) refuses to set them:
// the save goes on with the file as it was made.
TEST_F(Replacement, AFileSystemWithoutModesStillSaves) {
  for (bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "over an old file" : "a new file");
    std::filesystem::remove(t.at("Data/CFG.TXT"));
    if (exists) t.file("Data/CFG.TXT", "old");
    setenv("VORK_FAULTS", "chmod:.vork-save-", 1);
    EXPECT_EQ(Save("C:\\DATA\\CFG.TXT", "new"), dos::kOk);
    unsetenv("VORK_FAULTS");
    EXPECT_EQ(t.read("Data/CFG.TXT"), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.at("Data")), {}), 1);
  }
}

// A save killed outright leaves its file; the next save beside it clears
// away what is the user's own, of its pattern, and no longer being written.
TEST_F(Replacement, TheNextSaveRemovesWhatAKilledOneLeft) {
  const struct {
    const char* name;
    bool removed;
  } cases[] = {
      {".vork-save-abcdefghij12-CFG.TXT", true},      {".vork-save-0123456789ab-CFG.TXT", true},
      {".vork-save-abcdefghij1-CFG.TXT", false},     // one character short
      {".vork-save-ABCDEFGHIJ12-CFG.TXT", false},    // upper case is never made
      {".vork-save-abcdefghij12-OTHER.TXT", false},  // for another file
      {".vork-save-abcdefghij12-CFG.TXT.bak", false}, {"vork-save-abcdefghij12-CFG.TXT", false},
  };
  t.dir("Other");
  for (const auto& c : cases) t.file(std::string("Data/") + c.name, "half");
  t.file("Other/.vork-save-abcdefghij12-CFG.TXT", "elsewhere");
  // One still being written: its save holds it locked.
  t.file("Data/.vork-save-livelivelive-CFG.TXT", "live");
  int live = open(t.at("Data/.vork-save-livelivelive-CFG.TXT").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  // Two more names of the pattern that are not the user's to remove: a link
  // and a file with a second name.
  t.link("../Other/.vork-save-abcdefghij12-CFG.TXT", "Data/.vork-save-linklinklink-CFG.TXT");
  t.file("Other/kept.txt", "kept");
  ASSERT_EQ(
      link(t.at("Other/kept.txt").c_str(), t.at("Data/.vork-save-twonamestwo0-CFG.TXT").c_str()),
      0);
  bool other_user = vt::CanSwitchUsers();
  if (other_user) {
    t.file("Data/.vork-save-otheruser000-CFG.TXT", "theirs");
    ASSERT_EQ(
        chown(t.at("Data/.vork-save-otheruser000-CFG.TXT").c_str(), vt::kOtherUser, vt::kOtherUser),
        0);
  }
  std::vector<std::string> kept = {".vork-save-livelivelive-CFG.TXT",
                                   ".vork-save-linklinklink-CFG.TXT",
                                   ".vork-save-twonamestwo0-CFG.TXT", "CFG.TXT"};
  if (other_user) kept.push_back(".vork-save-otheruser000-CFG.TXT");
  for (const auto& c : cases)
    if (!c.removed) kept.push_back(c.name);

  ASSERT_EQ(Save("C:\\DATA\\CFG.TXT", "saved"), dos::kOk);
  close(live);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(t.at("Data")))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names, kept);
  EXPECT_EQ(t.read("Data/CFG.TXT"), "saved");
  EXPECT_EQ(t.read("Other/kept.txt"), "kept");
  EXPECT_EQ(t.read("Other/.vork-save-abcdefghij12-CFG.TXT"), "elsewhere") << "another directory";
}

}  // namespace
