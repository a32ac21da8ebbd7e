// SPDX-License-Identifier: GPL-2.0-or-later
// 7160h, long names as the DOS of long file names answers them: what the
// host calls a file or directory, beside the DOS name it is listed by.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/dos/names.h"
#include "platform/host.h"

namespace dos {

Error long_name(const char* path, char out[256]) {
  std::string host_path;
  Error e = host::resolve(path, host_path);
  if (e) return e;
  // A root is known by the host directory its drive is mounted on.
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  std::string_view name = host_path;
  bool root = rest.empty() || rest == "\\";
  size_t slash = name.rfind('/');
  if (!root && slash != std::string_view::npos && slash + 1 < name.size())
    name.remove_prefix(slash + 1);
  std::string spelled = dosfs::dos_spelling(name);
  size_t n = std::min<size_t>(spelled.size(), 255);
  std::memcpy(out, spelled.data(), n);
  out[n] = '\0';
  return kOk;
}

}  // namespace dos
