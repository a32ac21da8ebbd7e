// SPDX-License-Identifier: GPL-2.0-or-later
#include "archive_library.h"

#include "shared_library.h"

namespace dmp {

// Passes the same name list that declares the struct's members, so a function added there reaches
// both.
const ArchiveLibrary* LoadArchiveLibrary(std::string& why) {
  return LoadSharedLibraryOnce<ArchiveLibrary>(
      "libarchive.so.13", DMP_FIND_SHARED_FUNCTIONS(DMP_ARCHIVE_FUNCTIONS, "archive_"), why);
}

}  // namespace dmp
