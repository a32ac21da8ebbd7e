// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/fat_mount.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/spawn.h"
#include "tests/support/users.h"

namespace vt {

// Makes a 4 MiB image file, formats it as FAT and mounts it through FUSE. A step that fails leaves
// its reason in why_not and returns with mounted still false, so a test can skip instead of
// failing. The destructor unmounts only what was mounted, with fusermount first and a lazy umount2
// if that fails.
FatMount::FatMount(const std::string& parent, const std::string& name, std::optional<uid_t> owner) {
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    why_not = "no usable /dev/fuse here";
    return;
  }
  std::string image = parent + "/" + name + ".img";
  dir = parent + "/" + name;
  std::error_code ec;
  std::ofstream(image).close();
  std::filesystem::resize_file(image, 4 << 20, ec);
  if (ec || mkdir(dir.c_str(), 0755) != 0) {
    why_not = "cannot make the image or its mount point in " + parent;
    return;
  }
  Spawned made = RunAndWait({"mkfs.vfat", image});
  if (made.code != 0) {
    why_not = made.code < 0 ? "mkfs.vfat (dosfstools) is not installed" : "mkfs.vfat failed";
    return;
  }
  std::string options = "rw+";
  if (owner && CanSwitchUsers())
    options += ",uid=" + std::to_string(*owner) + ",gid=" + std::to_string(*owner) +
               ",umask=022,allow_other";
  Spawned fuse = RunAndWait({"fusefat", "-o", options, image, dir});
  if (fuse.code < 0) {
    why_not = "fusefat is not installed";
    return;
  }
  struct stat outside, inside;
  // A mounted directory has another device number than its parent, so this sees the mount itself
  // and not just fusefat's exit code.
  bool apart = stat(parent.c_str(), &outside) == 0 && stat(dir.c_str(), &inside) == 0 &&
               inside.st_dev != outside.st_dev;
  mounted = fuse.code == 0 && apart;
  // The destructor passes over anything not marked as mounted, so a mount that came with a failing
  // exit code is detached here.
  if (apart && !mounted) umount2(dir.c_str(), MNT_DETACH);
  if (!mounted) why_not = "fusefat could not mount a FAT image here";
}

FatMount::~FatMount() {
  if (!mounted) return;
  if (RunAndWait({"fusermount", "-u", "-q", dir}).code != 0 &&
      umount2(dir.c_str(), MNT_DETACH) != 0)
    std::fprintf(stderr, "cannot unmount %s\n", dir.c_str());
}

}  // namespace vt
