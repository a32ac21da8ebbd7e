// SPDX-License-Identifier: GPL-2.0-or-later
#include "shared_library.h"

#include <dlfcn.h>

namespace dmp {

void* OpenSharedLibrary(const char* soname, std::string& why) {
  // RTLD_NOW makes an unresolved function fail here, with a reason, not at its first call.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* e = dlerror();
    // Copied at once, since a later dlerror may overwrite it.
    why = e ? e : std::string(soname) + " could not be loaded";
  }
  return library;
}

void* FindSharedSymbol(void* library, const char* name) {
  return dlsym(library, name);
}

}  // namespace dmp
