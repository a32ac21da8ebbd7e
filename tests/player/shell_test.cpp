// SPDX-License-Identifier: GPL-2.0-or-later
// `dmp` run from a host shell: the shell's words and host file names as they
// are (blanks, directories, a leading dash after --), DOS names beside
// them, and its own -h, -V and refusals, all into a pipe as plain lines.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "modgen.h"
#include "tests/support/headless.h"
#include "tests/support/spawn.h"

extern char** environ;

namespace {

const std::string kDmp = std::string(VORK_BINARY_DIR) + "/dmp";

using Ran = vt::Spawned;

// Runs dmp in `cwd` with `env` added, standard input empty and the output
// into a pipe.
Ran Dmp(const std::vector<std::string>& args, const std::string& cwd,
        const std::vector<std::string>& env = {}) {
  std::vector<std::string> all_env;
  for (char** v = environ; *v; ++v) {
    std::string s = *v;
    if (s.rfind("VORK_", 0) == 0 || s.rfind("DMP_", 0) == 0 || s.rfind("LANG=", 0) == 0 ||
        s.rfind("LC_", 0) == 0)
      continue;
    all_env.push_back(s);
  }
  all_env.insert(all_env.end(), env.begin(), env.end());
  std::vector<std::string> words{kDmp};
  words.insert(words.end(), args.begin(), args.end());
  return vt::RunAndWait(words, {.cwd = cwd, .env = all_env, .capture = true});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool HasControlBytes(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
  return false;
}

// A path longer than any DOS text, as host directories allow.
const std::string kDeep =
    std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(60, 'f');

class FromShell : public ::testing::Test {
 protected:
  vt::TempTree tree;
  void SetUp() override {
    tree.file("Long File Name.mod", Bytes(fixtures::TestMod(12)));
    tree.file("dir/b.mod", Bytes(fixtures::TestMod(19)));
    tree.file("dir/sub/c.s3m", Bytes(fixtures::TestS3m(24)));
    tree.file("dir/notes.txt", "not music");
    tree.file("dir/.hidden.mod", Bytes(fixtures::TestMod(5)));
    tree.file("-odd.mod", Bytes(fixtures::TestMod(7)));
    tree.file("my list.txt", "Long File Name.mod\r\ndir/b.mod\r\n");
    tree.file(kDeep + "/deep.mod", Bytes(fixtures::TestMod(9)));
    // A link back up: the walk of a directory must not go round it.
    EXPECT_EQ(symlink(tree.path().c_str(), (tree.path() + "/dir/sub/up").c_str()), 0);
  }
  static std::string Bytes(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
  }
  // The samples a run renders into a WAV file of its own.
  std::vector<uint8_t> Rendered(const std::vector<std::string>& args, Ran& ran,
                                const std::vector<std::string>& env = {}) {
    std::string wav = tree.path() + "/out.wav";
    std::vector<std::string> all_env = env;
    all_env.push_back("DMP_WAV=" + wav);
    ran = Dmp(args, tree.path(), all_env);
    fixtures::Wav w;
    bool read = fixtures::ReadWav(wav, w);
    unlink(wav.c_str());
    return read ? w.data : std::vector<uint8_t>{};
  }
};

TEST_F(FromShell, HostNamesDirectoriesAndDosNamesPlay) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // what it says, in order
    std::vector<std::string> alone;  // each played by itself makes up the WAV, in order
  } cases[] = {
      {{"Long File Name.mod", "dir/", "-L"},
       {"Playing Long File Name.mod", "Playing dir/b.mod", "Skipping dir/notes.txt: not a module",
        "Playing dir/sub/c.s3m"},
       {"Long File Name.mod", "dir/b.mod", "dir/sub/c.s3m"}},
      {{"-L", tree.path() + "/Long File Name.mod", "LON~EE5Y.MOD"},
       {"Playing " + tree.path() + "/Long File Name.mod", "Playing LON~EE5Y.MOD"},
       {"Long File Name.mod", "Long File Name.mod"}},
      {{"@my list.txt", "-L"},
       {"Playing Long File Name.mod", "Playing dir/b.mod"},
       {"Long File Name.mod", "dir/b.mod"}},
      {{"-L", "--", "-odd.mod"}, {"Playing -odd.mod"}, {"-odd.mod"}},
      // Shown cut to one line, played whole.
      {{"-L", kDeep + "/deep.mod"},
       {"Playing " + kDeep.substr(0, 197) + "..."},
       {kDeep + "/deep.mod"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    Ran ran;
    std::vector<uint8_t> all = Rendered(c.args, ran);
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(Lines(ran.output), c.lines);
    EXPECT_FALSE(HasControlBytes(ran.output)) << ran.output;
    std::vector<uint8_t> expected;
    for (const std::string& one : c.alone) {
      Ran alone;
      std::vector<uint8_t> part = Rendered({"-L", "--", one}, alone);
      ASSERT_EQ(alone.code, 0) << one << ": " << alone.output;
      ASSERT_FALSE(part.empty()) << one;
      expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_TRUE(all == expected) << all.size() << " bytes rendered, " << expected.size()
                                 << " from the files one by one";
  }
}

// The shell's conventions, and lines that name host files in the shell's
// own character set, nothing in them that a terminal would act on.
TEST_F(FromShell, OptionsRefusalsAndNamesInLines) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int code;
    std::string says;  // the start of the output
  } cases[] = {
      {{"-h"}, {}, 0, "Usage: dmp [SWITCH]... [FILE | DIR | @LIST]...\n"},
      {{"--help", "x.mod"}, {}, 0, "Usage: dmp "},
      {{"-V"}, {}, 0, "dmp " VORK_VERSION "\n"},
      {{"--version"}, {}, 0, "dmp " VORK_VERSION "\n"},
      {{"--bogus"}, {}, 2, "dmp: unknown option '--bogus' (see dmp --help)\n"},
      {{"--", "-h"}, {"DMP_WAV=out.wav"}, 1, "Skipping -h: not found\n"},
      {{"gone.mod"}, {"DMP_WAV=out.wav"}, 1, "Skipping gone.mod: not found\n"},
      {{"Bäñd.mod"}, {"DMP_WAV=out.wav", "LANG=C.UTF-8"}, 1, "Skipping Bäñd.mod: not found\n"},
      {{"Bäñd.mod"}, {"DMP_WAV=out.wav", "LANG=C"}, 1, "Skipping B????d.mod: not found\n"},
      {{"\x1b[2J.mod"}, {"DMP_WAV=out.wav", "LANG=C.UTF-8"}, 1, "Skipping ?[2J.mod: not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Ran ran = Dmp(c.args, tree.path(), c.env);
    EXPECT_EQ(ran.code, c.code) << ran.output;
    EXPECT_EQ(ran.output.rfind(c.says, 0), 0u) << ran.output;
    EXPECT_FALSE(HasControlBytes(ran.output)) << ran.output;
  }
}

// Without a libarchive it can use, the player still plays module files;
// an archive is passed over with the reason, and the file after it plays.
TEST_F(FromShell, WithoutLibarchiveModulesStillPlay) {
  tree.file("pack.zip", Bytes(modgen::Pack("zip", {{"in.mod", fixtures::TestMod(12)}})));
  Ran ran;
  std::vector<uint8_t> played =
      Rendered({"-L", "pack.zip", "Long File Name.mod"}, ran, {"LD_LIBRARY_PATH=" VORK_NO_ARCHIVE_DIR});
  EXPECT_EQ(ran.code, 0) << ran.output;
  EXPECT_EQ(Lines(ran.output),
            (std::vector<std::string>{"Skipping pack.zip: not a module, and no archive can be read "
                                      "(libarchive.so.13 lacks functions the player calls)",
                                      "Playing Long File Name.mod"}));
  ASSERT_FALSE(played.empty());
  Ran alone;
  EXPECT_TRUE(played == Rendered({"-L", "Long File Name.mod"}, alone)) << "the module plays as it would with one";
}

}  // namespace
