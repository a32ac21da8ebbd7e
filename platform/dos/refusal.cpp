// Why a file's word is not taken: the reasons behind user_controls, for a
// program that tells the user what to do about it.
#include <sys/stat.h>

#include <string>

#include "platform/dos.h"
#include "platform/host.h"

namespace dos {

Trust trust_of(const char* path) {
  std::string host_path;
  if (host::resolve(path, host_path) != kOk) return Trust::kMissing;
  switch (host::control_of(host_path)) {
    case host::Control::kUsers: return Trust::kTaken;
    case host::Control::kMissing: return Trust::kMissing;
    case host::Control::kNotAFile: return Trust::kNotAFile;
    case host::Control::kOthers: break;
  }
  struct stat lst, st;
  if (lstat(host_path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) &&
      !host::owner_is_trusted(lst.st_uid))
    return Trust::kAnotherUsers;
  if (stat(host_path.c_str(), &st) != 0) return Trust::kMissing;
  if (!host::owner_is_trusted(st.st_uid)) return Trust::kAnotherUsers;
  if (host::others_can_write(st)) return Trust::kOthersMayWrite;
  return Trust::kOthersMayPlace;
}

}  // namespace dos
