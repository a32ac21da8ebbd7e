// SPDX-License-Identifier: GPL-2.0-or-later
// Where a render may go: DMP_WAV is written by the rule every write keeps.
// A plain file of the user's is made or cut, a FIFO, a device or "-" takes
// the render as a stream, and no link or file of another user's is written
// through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "fixtures.h"
#include "outside/player/wav.h"
#include "tests/support/headless.h"
#include "tests/support/users.h"

namespace {

using vt::TempTree;

uint32_t Le32At(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// Four frames of 16-bit stereo through the writer; false where it refused.
bool Render(const std::string& path, std::string& why) {
  dmp::WavWriter w;
  if (!w.Open(path, 8000, false, why)) return false;
  const uint8_t frames[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  return w.Write(frames, sizeof frames) && w.Close();
}

TEST(WavSink, PlainFilesOfTheUsersAreMadeOrCutAndOtherNamesAreLeftAlone) {
  TempTree tree;
  tree.file("old.wav", std::string(5000, 'x'));
  tree.file("target.wav", "the user's own, reached by a link");
  ASSERT_EQ(symlink((tree.path() + "/target.wav").c_str(), (tree.path() + "/link.wav").c_str()), 0);
  tree.dir("real");
  ASSERT_EQ(symlink((tree.path() + "/real").c_str(), (tree.path() + "/via").c_str()), 0);
  tree.file("precious.txt", "kept");
  ASSERT_EQ(link((tree.path() + "/precious.txt").c_str(), (tree.path() + "/twice.wav").c_str()), 0);
  const struct {
    const char* name;     // DMP_WAV, in the tree
    bool written;
    const char* lands;    // where the bytes go
  } cases[] = {
      {"new.wav", true, "new.wav"},
      {"old.wav", true, "old.wav"},            // cut, not appended to
      {"link.wav", true, "target.wav"},        // the user's own link is followed
      {"via/in.wav", true, "real/in.wav"},     // so is the user's own directory link
      {"twice.wav", false, "precious.txt"},    // its other name would change too
      {"real", false, nullptr},                // a directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(Render(tree.path() + "/" + c.name, why), c.written) << why;
    if (!c.lands) continue;
    std::string bytes = tree.read(c.lands);
    if (c.written) {
      ASSERT_EQ(bytes.size(), 44u + 16u);
      EXPECT_EQ(bytes.substr(0, 4), "RIFF");
      EXPECT_EQ(Le32At(bytes, 40), 16u) << "a file's sizes are put right";
    } else {
      EXPECT_EQ(bytes, "kept");
      EXPECT_FALSE(why.empty());
    }
  }
  struct stat st;
  ASSERT_EQ(lstat((tree.path() + "/link.wav").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
}

// A FIFO, a device and standard output take the render as it comes: never
// cut or replaced, the header's sizes "as long as it goes".
TEST(WavSink, StreamsAreWrittenAsTheyCome) {
  TempTree tree;
  std::string fifo = tree.path() + "/pipe.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string heard;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    heard.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  std::string why;
  EXPECT_TRUE(Render(fifo, why)) << why;
  reader.join();
  ASSERT_EQ(heard.size(), 44u + 16u);
  EXPECT_EQ(heard.substr(0, 4), "RIFF");
  EXPECT_EQ(Le32At(heard, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Le32At(heard, 40), 0xFFFFFFFFu - 36);
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still the FIFO";

  EXPECT_TRUE(Render("/dev/null", why)) << why;

  // "-": standard output, here a file of the test's; what the player says
  // goes to standard error from then on.
  std::string out = tree.path() + "/stdout.wav";
  int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
  int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err_to = open((tree.path() + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(to, 0);
  ASSERT_GE(err_to, 0);
  dup2(to, STDOUT_FILENO);
  dup2(err_to, STDERR_FILENO);
  bool rendered = Render("-", why);
  ssize_t said = write(STDOUT_FILENO, "said\n", 5);
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  for (int fd : {saved_out, saved_err, to, err_to}) close(fd);
  EXPECT_TRUE(rendered) << why;
  EXPECT_EQ(said, 5);
  std::string bytes = tree.read("stdout.wav");
  ASSERT_EQ(bytes.size(), 44u + 16u);
  EXPECT_EQ(Le32At(bytes, 40), 0xFFFFFFFFu - 36);
  EXPECT_EQ(tree.read("stderr.txt"), "said\n");
}

// Another user's link or file: the render writes nothing, the user's file
// stays as it was, and the player says why.
TEST(WavSink, NothingOfAnotherUsersIsWrittenThrough) {
  if (!vt::CanSwitchUsers()) GTEST_SKIP() << "needs root to make another user's links and files";
  TempTree tree;
  chmod(tree.path().c_str(), 0755);
  fixtures::WriteFile(tree.path() + "/A.MOD", fixtures::TestMod(12, 4));
  tree.dir("mine");
  tree.file("mine/precious.txt", "the user's own");
  tree.file("mine/out.wav", "the user's own render");
  tree.dir("theirs");
  tree.file("theirs/their.wav", "another user's");
  chmod((tree.path() + "/theirs/their.wav").c_str(), 0666);
  const std::string mine = tree.path() + "/mine", theirs = tree.path() + "/theirs";
  ASSERT_EQ(symlink((mine + "/precious.txt").c_str(), (theirs + "/out.wav").c_str()), 0);
  ASSERT_EQ(symlink(mine.c_str(), (theirs + "/MINE").c_str()), 0);
  vt::GiveTo(tree.path(), vt::OrdinaryUser());
  vt::GiveTo(theirs, vt::kOtherUser);
  for (const char* l : {"/out.wav", "/MINE"})
    ASSERT_EQ(lchown((theirs + l).c_str(), vt::kOtherUser, vt::kOtherUser), 0);
  const struct {
    const char* wav;
    const char* untouched;
    const char* bytes;
  } cases[] = {
      {"theirs/out.wav", "mine/precious.txt", "the user's own"},         // their link to the user's file
      {"theirs/MINE/out.wav", "mine/out.wav", "the user's own render"},  // their directory link
      {"theirs/their.wav", "theirs/their.wav", "another user's"},        // their file, writable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wav);
    int rc = vt::AsUser(vt::OrdinaryUser(), [&] {
      fixtures::HostIo io;
      io.cwd = tree.path();
      io.env["DMP_WAV"] = tree.path() + "/" + c.wav;
      int code = dmp::RunPlayer(" " + tree.path() + "/A.MOD -S8000", io);
      EXPECT_EQ(code, 1);
      EXPECT_EQ(io.lines.size(), 1u);
      if (!io.lines.empty()) {
        EXPECT_EQ(io.lines[0].rfind("Cannot write ", 0), 0u) << io.lines[0];
      }
      return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(tree.read(c.untouched), c.bytes);
  }
  struct stat st;
  ASSERT_EQ(stat((theirs + "/their.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, vt::kOtherUser) << "still theirs";
}

}  // namespace
