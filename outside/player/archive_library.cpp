// SPDX-License-Identifier: GPL-2.0-or-later
#include "archive_library.h"

#include "shared_library.h"

namespace dmp {

const ArchiveLibrary* LoadArchiveLibrary(std::string& why) {
  auto fill = [](ArchiveLibrary& f, void* library) {
    bool all = true;
#define DMP_ARCHIVE_FIND(name) all = FindSharedFunction(library, "archive_" #name, f.name) && all;
    DMP_ARCHIVE_FUNCTIONS(DMP_ARCHIVE_FIND)
#undef DMP_ARCHIVE_FIND
    return all;
  };
  return LoadSharedLibraryOnce<ArchiveLibrary>("libarchive.so.13", fill, why);
}

}  // namespace dmp
