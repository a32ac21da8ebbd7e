// Whose files may be taken at their word: the rule read on the opened
// descriptor, with real accounts so that the user's private group and a
// group shared with another user are real group entries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/host.h"
#include "tests/dos/tree.h"
#include "tests/support/users.h"

namespace {

using host::Control;

struct Trust : ::testing::Test {
  vt::Accounts accounts;
  dostest::Tree t;

  void SetUp() override {
    if (!accounts.made) GTEST_SKIP() << accounts.why_not;
    chmod(t.path().c_str(), 0755);
  }
  void Own(const std::string& rel, uid_t uid, gid_t gid, mode_t mode) {
    ASSERT_EQ(lchown(t.at(rel).c_str(), uid, gid), 0) << rel;
    if (mode) {
      ASSERT_EQ(chmod(t.at(rel).c_str(), mode), 0) << rel;
    }
  }
  // The verdict on reading rel, and whether it could be opened to be
  // written whole, as the user.
  void Expect(const std::string& rel, Control read, bool writable) {
    // What the child finds comes back in its exit status.
    int rc = vt::AsAccount(accounts.user, [&] {
      Control verdict;
      int fd = host::open_to_read(t.at(rel), verdict);
      if (fd >= 0) close(fd);
      bool stream = false;
      int w = host::open_to_write(t.at(rel), stream);
      if (w >= 0) close(w);
      return static_cast<int>(verdict) * 4 + (fd >= 0) * 2 + (w >= 0);
    });
    EXPECT_EQ(rc / 4, static_cast<int>(read)) << rel << ": " << host::control_reason(Control(rc / 4));
    EXPECT_EQ(rc % 4 / 2, read == Control::kUsers) << rel << " opened to read";
    EXPECT_EQ(rc % 2, writable) << rel << " opened to write";
  }
};

// A group-shared music directory (setgid, group-writable, above and at the
// file) does not stop the user's own settings from being read; a group
// write bit counts for nothing in the user's own private group and for
// everything in a group others are in.
TEST_F(Trust, TheFileAndTheLinksToItCountNotTheDirectoriesAroundIt) {
  const auto& u = accounts.user;
  const auto& o = accounts.other;
  const gid_t shared = accounts.shared;
  t.dir("srv");
  t.dir("srv/music");
  t.dir("srv/music/alice");
  Own("srv", 0, shared, 02775);
  Own("srv/music", 0, shared, 02775);
  Own("srv/music/alice", u.uid, shared, 02755);
  struct Case {
    const char* what;
    const char* rel;
    std::function<void(const std::string&)> make;
    Control read;
    bool writable;
    bool plain = true;  // a file of settings is made at rel first
  } cases[] = {
      {"own file in own directory below a shared one", "srv/music/alice/VORK.CFG",
       [&](const std::string& r) { Own(r, u.uid, shared, 0644); }, Control::kUsers, true},
      {"own file directly in the shared directory", "srv/music/VORK.CFG",
       [&](const std::string& r) { Own(r, u.uid, shared, 0644); }, Control::kUsers, true},
      {"group write in the user's private group", "srv/music/alice/PRIVATE.CFG",
       [&](const std::string& r) { Own(r, u.uid, u.gid, 0664); }, Control::kUsers, true},
      {"group write in a shared group", "srv/music/alice/SHARED.CFG",
       [&](const std::string& r) { Own(r, u.uid, shared, 0664); }, Control::kWritable, true},
      {"group write in the other user's private group", "srv/music/alice/THEIRS.CFG",
       [&](const std::string& r) { Own(r, u.uid, o.gid, 0664); }, Control::kWritable, true},
      {"anyone may write it", "srv/music/alice/OPEN.CFG",
       [&](const std::string& r) { Own(r, u.uid, u.gid, 0666); }, Control::kWritable, true},
      {"another user's", "srv/music/OTHER.CFG",
       [&](const std::string& r) { Own(r, o.uid, o.gid, 0644); }, Control::kOthers, false},
      {"root's", "srv/music/ROOT.CFG", [&](const std::string& r) { Own(r, 0, 0, 0644); },
       Control::kUsers, false},
      {"root's with a second link", "srv/music/LINKED.CFG",
       [&](const std::string& r) {
         Own(r, 0, 0, 0644);
         ASSERT_EQ(link(t.at(r).c_str(), t.at("srv/music/alice/ln").c_str()), 0);
       },
       Control::kLinked, false},
      {"own file with a second link: read, never written in place", "srv/music/alice/TWICE.CFG",
       [&](const std::string& r) {
         Own(r, u.uid, u.gid, 0644);
         ASSERT_EQ(link(t.at(r).c_str(), t.at("srv/music/twice-elsewhere").c_str()), 0);
       },
       Control::kUsers, false},
      {"through the other user's link", "srv/music/VIA.CFG",
       [&](const std::string& r) {
         ASSERT_EQ(symlink("alice/VORK.CFG", t.at(r).c_str()), 0);
         Own(r, o.uid, o.gid, 0);
       },
       Control::kOthersLink, false, false},
      {"through the other user's directory link", "srv/THEIRS/VORK.CFG",
       [&](const std::string&) {
         ASSERT_EQ(symlink("music/alice", t.at("srv/THEIRS").c_str()), 0);
         Own("srv/THEIRS", o.uid, o.gid, 0);
       },
       Control::kOthersLink, false, false},
      {"through the user's own directory link", "srv/MINE/VORK.CFG",
       [&](const std::string&) {
         ASSERT_EQ(symlink("music/alice", t.at("srv/MINE").c_str()), 0);
         Own("srv/MINE", u.uid, u.gid, 0);
       },
       Control::kUsers, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.plain) t.file(c.rel, "settings\r\n");
    c.make(c.rel);
    Expect(c.rel, c.read, c.writable);
  }
  EXPECT_EQ(t.read("srv/music/alice/TWICE.CFG"), "settings\r\n") << "the linked file is untouched";
  EXPECT_EQ(t.read("srv/music/OTHER.CFG"), "settings\r\n") << "another user's file is untouched";
}

}  // namespace
