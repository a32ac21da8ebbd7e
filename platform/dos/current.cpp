// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos/fs.h"
#include "platform/session.h"

namespace dos {

uint8_t current_drive() {
  return session::get().dos.current_drive;
}

// A drive that is out of range or not mounted is ignored without an error; a caller learns of it
// by asking current_drive() afterwards.
uint8_t set_current_drive(uint8_t drive) {
  auto& k = session::get().dos;
  if (drive < session::kDrives && k.drives[drive].mounted) k.current_drive = drive;
  return session::kDrives;
}

Error get_current_dir(uint8_t drive, char out[256]) {
  auto& k = session::get().dos;
  // 0 means the current drive and the others count from 1, so 3 becomes index 2, C:.
  int d = drive ? drive - 1 : k.current_drive;
  if (d < 0 || d >= session::kDrives || !k.drives[d].mounted) return kInvalidDrive;
  std::memcpy(out, k.drives[d].current_dir, session::kDosDirMax);
  out[255] = '\0';
  return kOk;
}

// Changes the directory of the drive the path names, but not the current drive. Nothing is stored
// until the directory has been found on the host.
Error change_dir(const char* path) {
  auto& k = session::get().dos;
  if (!path || !*path) return kPathNotFound;
  dosfs::DosPath p;
  Error e = dosfs::parse_path(k, path, false, p);
  if (e) return e == kInvalidDrive ? kInvalidDrive : kPathNotFound;
  std::string host_dir;
  e = dosfs::host_dir_of(k, p, p.parts.size(), host_dir);
  if (e) return e == kDriveNotReady ? e : Error{kPathNotFound};
  // Cuts off the drive, colon and first backslash: "C:\A\B" is stored as "A\B" and the root as an
  // empty string.
  std::string dir = dosfs::dos_text(p).substr(3);
  session::Drive& d = k.drives[p.drive];
  if (dir.size() >= sizeof d.current_dir) return kPathNotFound;
  std::memcpy(d.current_dir, dir.c_str(), dir.size() + 1);
  return kOk;
}

namespace {

// Where the entry a directory call names is, with the errors DOS gives for
// those calls; the root can be neither made nor removed.
Error locate_dir(const char* path, dosfs::DosPath& p, dosfs::Found& f) {
  auto& k = session::get().dos;
  Error e = dosfs::parse_path(k, path, false, p);
  if (e) return e == kInvalidDrive ? e : Error{kPathNotFound};
  if (p.parts.empty()) return kAccessDenied;
  e = dosfs::find_entry(k, p, f);
  if (e) return e == kDriveNotReady ? e : Error{kPathNotFound};
  return kOk;
}

}  // namespace

Error make_dir(const char* path) {
  dosfs::DosPath p;
  dosfs::Found f;
  Error e = locate_dir(path, p, f);
  if (e) return e;
  if (f.entry) return kAccessDenied;
  std::string host = dosfs::join_host(f.dir, dosfs::given_name(path));
  if (dosfs::faults_for(host).full) return kAccessDenied;
  int r = ::mkdir(host.c_str(), 0777);
  // The parent's cached listing is dropped whatever mkdir answered, so the next lookup reads the
  // directory afresh.
  dosfs::forget_dir(f.dir);
  return r == 0 ? Error{kOk} : dosfs::from_errno(errno, kPathNotFound);
}

Error remove_dir(const char* path) {
  auto& k = session::get().dos;
  dosfs::DosPath p;
  dosfs::Found f;
  Error e = locate_dir(path, p, f);
  if (e) return e;
  if (!f.entry) return kPathNotFound;
  std::string host = f.host_path();
  struct stat st;
  // lstat does not follow links, so a link to a directory is refused here and not passed to rmdir.
  if (lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  // DOS will not remove a directory that is some drive's current one.
  std::string dir = dosfs::dos_text(p).substr(3);
  // Both sides are in the form change_dir stores, without drive or leading backslash, so they
  // compare directly.
  if (dir == k.drives[p.drive].current_dir) return kCurrentDirectory;
  int r = ::rmdir(host.c_str());
  dosfs::forget_dir(f.dir);
  // The removed directory may have a cached listing of its own, besides its parent's.
  dosfs::forget_dir(host);
  return r == 0 ? Error{kOk} : dosfs::from_errno(errno, kPathNotFound);
}

}  // namespace dos
