// SPDX-License-Identifier: GPL-2.0-or-later
// A directory listing kept between searches is used again only while the
// directory provably has not changed: two listings close together, with a
// change in between, differ, whatever grain the file system's times have.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/dos/tree.h"
#include "tests/support/fat_mount.h"

namespace {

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
  dostest::Tree fat_tree;
  vt::FatMount fat(fat_tree.path(), "fat");
  if (!fat.mounted) GTEST_SKIP() << fat.why_not;
  ListChangeList(fat.dir);
}

}  // namespace
