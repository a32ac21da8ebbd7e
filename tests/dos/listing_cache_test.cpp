// SPDX-License-Identifier: GPL-2.0-or-later
// A directory listing kept between searches is used again only while the
// directory provably has not changed: two listings close together, with a
// change in between, differ, whatever grain the file system's times have.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/dos/tree.h"

extern char** environ;

namespace {

bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = 0;
  bool spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&quiet);
  if (!spawned) return false;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A FAT file system through FUSE: its times have a grain of two seconds.
struct FatMount {
  dostest::Tree t;
  std::string mnt = t.at("mnt");
  bool mounted = false;
  std::string why_not;

  FatMount() {
    t.dir("mnt");
    std::string image = t.at("fat.img");
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      why_not = "no /dev/fuse to use";
    } else if (!Run({"truncate", "-s", "4M", image}) || !Run({"mkfs.vfat", image})) {
      why_not = "mkfs.vfat is not installed";
    } else if (!Run({"fusefat", "-o", "rw+", image, mnt})) {
      why_not = "fusefat cannot mount here";
    } else {
      mounted = true;
    }
  }
  ~FatMount() {
    if (mounted && !Run({"fusermount", "-u", mnt})) umount2(mnt.c_str(), MNT_DETACH);
  }
};

void Touch(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f) std::fclose(f);
}

bool Has(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The change comes in the same tick of the file system's clock as the one
// before it, long enough after that one for the listing to be kept.
void ListChangeList(const std::string& root) {
  SCOPED_TRACE(root);
  mkdir((root + "/d").c_str(), 0755);
  dostest::Session("C=" + root);
  // Just past the start of an even second, so that the whole case lies in
  // one two-second tick.
  using namespace std::chrono;
  auto now = system_clock::now().time_since_epoch();
  auto into = duration_cast<milliseconds>(now) % 2000;
  std::this_thread::sleep_for(milliseconds(2000 + 50) - into);
  Touch(root + "/d/FIRST");
  std::this_thread::sleep_for(milliseconds(400));
  std::vector<std::string> before = dostest::Names("C:\\D\\*.*", 0);
  EXPECT_TRUE(Has(before, "FIRST"));
  Touch(root + "/d/SECOND");
  std::vector<std::string> after = dostest::Names("C:\\D\\*.*", 0);
  EXPECT_TRUE(Has(after, "SECOND")) << "the first listing was used again";
}

TEST(ListingCache, TwoListingsWithAChangeBetweenDiffer) {
  dostest::Tree plain;
  ListChangeList(plain.path());
  FatMount fat;
  if (!fat.mounted) GTEST_SKIP() << fat.why_not;
  ListChangeList(fat.mnt);
}

}  // namespace
