// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the DOS file layer: directory tables, DOS paths and their host
// directories, attributes, error codes and injected faults.
//
// Host realities and how they read in DOS:
// - a link is what it points to; a dangling link lists as a system file of
//   size 0 (so only searches that ask for system files see it);
// - a subdirectory that cannot be read lists "." and ".." only, so a
//   program can still leave it; a root that cannot be read lists nothing;
// - a drive whose host directory is gone answers kDriveNotReady;
// - a full disk stops a write short (fewer bytes done, no error), as DOS
//   reports it; a create on a full disk is refused with kAccessDenied.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/names.h"
#include "platform/session.h"

namespace dosfs {

constexpr size_t kDosTextMax = 255;

struct DirEntry {
  std::string_view host;  // the host name, in the table's own storage
  Fcb fcb;                // the DOS name; entries are sorted by it
  unsigned char type;     // d_type from the listing
  std::string dos() const { return fcb_name(fcb); }
};

// One host directory's entries in DOS name order, with the aliases worked
// out once. Shared by the searches that run over it.
struct DirTable {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime = {}, ctime = {};
  bool trusted = false;  // listed late enough after its last change to be reused
  std::vector<DirEntry> entries;
  std::vector<char> names;  // the host names, NUL-terminated one after another
  std::unordered_map<std::string_view, uint32_t> by_host;  // filled on first use

  const DirEntry* find(const Fcb& fcb) const;
  const DirEntry* find_host(std::string_view host_name);
};

// The table of a host directory, from the cache while the directory is
// unchanged. Null when it cannot be read (errno tells why).
std::shared_ptr<DirTable> dir_table(const std::string& host_dir);
// After this process changed a directory.
void forget_dir(const std::string& host_dir);
void forget_all_dirs();

// A DOS path taken apart: its drive and the upper-cased names from the
// drive's root, with "." and ".." already applied.
struct DosPath {
  int drive = 0;
  std::vector<std::string> parts;
};

// Splits and normalises a DOS path against the drive's current directory.
// Refuses (kPathNotFound) a path DOS cannot hold: a text or full path longer
// than 255 characters, a name that is not 8.3 (the last one may be a mask
// when `mask_last` is set), ".." above the root; kInvalidDrive for a drive
// letter that is not mounted.
dos::Error parse_path(const session::Kernel& k, const char* path, bool mask_last, DosPath& out);

// The host path of the directory the first `count` parts of a path name.
// kPathNotFound when one of them is not an existing directory;
// kDriveNotReady when the drive's host root is gone.
dos::Error host_dir_of(const session::Kernel& k, const DosPath& p, size_t count,
                       std::string& host_dir);

// The entry the last part names in its directory; null when it does not
// exist. `dir` is set whenever the directory exists (error kOk).
struct Found {
  std::string dir;  // host directory
  std::shared_ptr<DirTable> table;
  const DirEntry* entry = nullptr;
  std::string host_path() const;
};
dos::Error find_entry(const session::Kernel& k, const DosPath& p, Found& found);

std::string join_host(const std::string& dir, std::string_view name);
// The last name of a DOS path as the program spelled it: what a new host
// file or directory is called.
std::string given_name(const char* path);
std::string dos_text(const DosPath& p);  // "C:\A\B"

// The DOS path of a host path with the drives of `k`; empty when none
// reaches it or it is longer than 255 characters.
std::string to_dos(const session::Kernel& k, const std::string& host_path);

// Attributes of an entry from its host metadata (stat follows links; a
// dangling link is a system file of size 0). False when it has vanished.
struct Meta {
  uint8_t attr = 0;
  uint32_t size = 0;
  uint16_t time = 0, date = 0;
};
// `xattr_ok`: whether to still try the attribute xattr in this directory;
// cleared when the file system does not hold one.
bool entry_meta(const std::string& host_path, std::string_view host_name, bool& xattr_ok,
                Meta& meta);

// The same for an entry of a directory open as `dir_fd` (from dir_fd()),
// which spares the host the walk down the whole path.
bool entry_meta_at(int dir_fd, const std::string& dir, std::string_view name, bool& xattr_ok,
                   Meta& meta);
// The same for `n` entries at once; `found` tells whether `meta` was read.
// Large batches are shared among threads.
struct EntryMeta {
  std::string_view host;
  Meta meta;
  bool found = false;
};
void entries_meta_at(int dir_fd, const std::string& dir, EntryMeta* items, size_t n,
                     bool& xattr_ok);
// A descriptor for looking up entries of the host directory that a table
// was listed from; the last one asked for stays open. -1 when it cannot be
// had or another directory has taken the name.
int dir_fd(const std::string& host_dir, dev_t dev, ino_t ino);

// A replacement file not yet put in place (left by a program that was
// killed): never listed.
bool is_replacement(std::string_view host_name);

// DOS error of a failed host call.
dos::Error from_errno(int err, dos::Error not_found);

// VORK_FAULTS: which host operations on a path fail on purpose.
struct Faults {
  bool read = false, write = false, full = false;
  bool chmod = false;  // modes and owners cannot be set, as on FAT
};
Faults faults_for(const std::string& host_path);

}  // namespace dosfs
