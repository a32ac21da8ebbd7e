// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host.h"

#include "platform/dos/fs.h"
#include "platform/session.h"

namespace host {

dos::Error resolve(const char* dos_path, std::string& host_path) {
  const auto& k = session::get().dos;
  dosfs::DosPath p;
  dos::Error e = dosfs::parse_path(k, dos_path, false, p);
  if (e) return e;
  // A root has no entry in any directory for find_entry() to look up, so it resolves to its
  // drive's host directory.
  if (p.parts.empty()) return dosfs::host_dir_of(k, p, 0, host_path);
  dosfs::Found f;
  e = dosfs::find_entry(k, p, f);
  if (e) return e;
  // find_entry() gives kOk with a null entry when only the last name is missing; `host_path` is
  // left untouched.
  if (!f.entry) return dos::kFileNotFound;
  host_path = f.host_path();
  return dos::kOk;
}

std::string to_dos(const std::string& host_path) {
  return dosfs::to_dos(session::get().dos, host_path);
}

std::string current_dir() {
  const auto& k = session::get().dos;
  dosfs::DosPath p;
  std::string dir;
  // A bare drive stands for its current directory: current_drive 2 gives "C:".
  std::string text = std::string(1, static_cast<char>('A' + k.current_drive)) + ":";
  if (dosfs::parse_path(k, text.c_str(), false, p) == dos::kOk &&
      dosfs::host_dir_of(k, p, p.parts.size(), dir) == dos::kOk)
    return dir;
  // When the current directory no longer resolves, the drive's root stands in, without a check
  // that it exists.
  return k.drives[k.current_drive].host_root;
}

}  // namespace host
