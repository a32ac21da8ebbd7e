// SPDX-License-Identifier: GPL-2.0-or-later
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
#include <thread>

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
    EXPECT_EQ(rc / 4, static_cast<int>(read))
        << rel << ": " << host::control_reason(Control(rc / 4));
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

namespace {

// Writing a file whole by the platform's rule (a render into a WAV file): a
// plain file is made or cut, a FIFO or a device is written as a stream, and
// no link of another user's is followed.
struct WriteWhole : ::testing::Test {
  dostest::Tree t;

  // Opens rel to write, writes "new", and says what came of it.
  std::string Write(const std::string& rel, bool& stream) {
    int fd = host::open_to_write(t.at(rel), stream);
    if (fd < 0) return std::string("refused: ") + std::strerror(errno);
    bool whole = ::write(fd, "new", 3) == 3;
    close(fd);
    return whole ? "written" : "short";
  }
};

TEST_F(WriteWhole, FilesAreMadeOrCutStreamsWrittenAndOthersLinksNeverFollowed) {
  const bool root = vt::CanSwitchUsers();
  t.dir("d");
  t.file("mine.txt", "the user's old words");
  t.file("twice.txt", "the user's old words");
  ASSERT_EQ(link(t.at("twice.txt").c_str(), t.at("d/twice-link").c_str()), 0);
  ASSERT_EQ(symlink(t.at("mine.txt").c_str(), t.at("own-link.wav").c_str()), 0);
  struct Case {
    const char* what;
    const char* rel;
    const char* outcome;
    bool stream;
    const char* after;  // what the file at `check` then holds
    const char* check;
    bool needs_root = false;
  } cases[] = {
      {"a new file", "new.wav", "written", false, "new", "new.wav"},
      {"the user's own file is cut", "mine.txt", "written", false, "new", "mine.txt"},
      {"the user's own link is followed", "own-link.wav", "written", false, "new", "mine.txt"},
      {"an own file with a second link", "twice.txt", "refused: Permission denied", false,
       "the user's old words", "d/twice-link"},
      {"a directory", "d", "refused: Is a directory", false, nullptr, nullptr},
      {"a device", "null", "written", true, nullptr, nullptr},
      {"another user's link to the user's file", "trap.wav", "refused: Permission denied", false,
       "the user's old words", "target.txt", true},
      {"another user's link to a name not yet there", "trap-new.wav", "refused: Permission denied",
       false, nullptr, nullptr, true},
  };
  ASSERT_EQ(symlink("/dev/null", t.at("null").c_str()), 0);
  if (root) {
    t.file("target.txt", "the user's old words");
    ASSERT_EQ(symlink(t.at("target.txt").c_str(), t.at("trap.wav").c_str()), 0);
    ASSERT_EQ(symlink(t.at("d/nothing-yet").c_str(), t.at("trap-new.wav").c_str()), 0);
    for (const char* l : {"trap.wav", "trap-new.wav"})
      ASSERT_EQ(lchown(t.at(l).c_str(), vt::kOtherUser, vt::kOtherUser), 0);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && !root) continue;
    bool stream = false;
    EXPECT_EQ(Write(c.rel, stream), c.outcome);
    EXPECT_EQ(stream, c.stream);
    if (c.check) {
      EXPECT_EQ(t.read(c.check), c.after);
    }
  }
  EXPECT_FALSE(t.exists("d/nothing-yet"));
  struct stat st;
  ASSERT_EQ(lstat(t.at("own-link.wav").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
}

// A FIFO takes the bytes as a reader reads them, and stays a FIFO.
TEST_F(WriteWhole, AFifoIsWrittenAsAStream) {
  ASSERT_EQ(mkfifo(t.at("out.wav").c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] {
    int fd = open(t.at("out.wav").c_str(), O_RDONLY);
    char buf[16];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    if (fd >= 0) close(fd);
  });
  bool stream = false;
  EXPECT_EQ(Write("out.wav", stream), "written");
  reader.join();
  EXPECT_TRUE(stream);
  EXPECT_EQ(got, "new");
  struct stat st;
  ASSERT_EQ(lstat(t.at("out.wav").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
