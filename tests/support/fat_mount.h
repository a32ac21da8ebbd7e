// SPDX-License-Identifier: GPL-2.0-or-later
// A small FAT image mounted through FUSE for one test, as a USB stick of
// old modules is: times with a grain of two seconds, modes and owners that
// cannot be changed. Unmounted when this goes.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vt {

struct FatMount {
  std::string dir;  // where it is mounted
  bool mounted = false;
  std::string why_not;  // when not mounted: why, for the test's skip

  // The image is parent/<name>.img, mounted on a new parent/<name>. Under
  // root, with an owner, its files are the owner's and others may use it.
  FatMount(const std::string& parent, const std::string& name,
           std::optional<uid_t> owner = std::nullopt);
  ~FatMount();
  FatMount(const FatMount&) = delete;
  FatMount& operator=(const FatMount&) = delete;
};

}  // namespace vt
