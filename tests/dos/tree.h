// SPDX-License-Identifier: GPL-2.0-or-later
// Small host trees for the tests, and a session mounted on them.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/session.h"
#include "tests/support/temp.h"

namespace dostest {

class Tree {
 public:
  Tree() : path_(vt::MakeTempDir("vork-dos-")) {}
  ~Tree() {
    // Undo what the tests did to make parts unreadable, then remove it all.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_symlink()) chmod(it->path().c_str(), 0755);
    }
    chmod(path_.c_str(), 0755);
    std::filesystem::remove_all(path_, ec);
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  const std::string& path() const { return path_; }
  std::string at(const std::string& rel) const { return rel.empty() ? path_ : path_ + "/" + rel; }
  void file(const std::string& rel, const std::string& bytes = "") const {
    std::ofstream(at(rel), std::ios::binary) << bytes;
  }
  void dir(const std::string& rel) const { mkdir(at(rel).c_str(), 0755); }
  void link(const std::string& target, const std::string& rel) const {
    if (symlink(target.c_str(), at(rel).c_str()) != 0) std::perror("symlink");
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(at(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& rel) const {
    struct stat st;
    return lstat(at(rel).c_str(), &st) == 0;
  }

 private:
  std::string path_;
};

// Makes a fresh session with VORK_DRIVES set (unset when empty), from the
// host directory `cwd` when given.
inline void Session(const std::string& drives, const std::string& cwd = "") {
  if (drives.empty())
    unsetenv("VORK_DRIVES");
  else
    setenv("VORK_DRIVES", drives.c_str(), 1);
  std::string was = std::filesystem::current_path().string();
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) std::perror("chdir");
  session::reset_for_tests();
  if (!cwd.empty() && chdir(was.c_str()) != 0) std::perror("chdir");
}

struct Found {
  std::string name;
  uint8_t attr;
  uint32_t size;
};

// Everything a search returns, in order; the error of the first call when
// it found nothing.
inline std::vector<Found> List(const char* path, uint8_t mask, dos::Error* first = nullptr) {
  dos::FindData fd;
  dos::set_dta(&fd);
  std::vector<Found> out;
  dos::Error e = dos::find_first(path, mask);
  if (first) *first = e;
  while (e == dos::kOk) {
    out.push_back({fd.name, fd.attr, fd.size});
    e = dos::find_next();
  }
  return out;
}

inline std::vector<std::string> Names(const char* path, uint8_t mask) {
  std::vector<std::string> out;
  for (auto& f : List(path, mask)) out.push_back(f.name);
  return out;
}

}  // namespace dostest
