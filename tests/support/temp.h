// SPDX-License-Identifier: GPL-2.0-or-later
// Where the tests, benchmarks and fuzz targets make their scratch
// directories: $TMPDIR when it names one absolutely, /tmp otherwise.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace vt {

inline std::string TempBase() {
  const char* t = std::getenv("TMPDIR");
  std::string base = t && t[0] == '/' ? t : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

// A new directory TempBase()/<prefix>XXXXXX of mode 0700; the caller removes it.
inline std::string MakeTempDir(const std::string& prefix) {
  std::string t = TempBase() + "/" + prefix + "XXXXXX";
  std::vector<char> name(t.begin(), t.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a directory like " + t);
  return name.data();
}

}  // namespace vt
