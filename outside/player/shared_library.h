// SPDX-License-Identifier: GPL-2.0-or-later
// Libraries the player opens when it first needs them, not before main: each
// one's functions in a struct of pointers, filled once.
#pragma once

#include <string>

namespace dmp {

// `soname` opened with its names kept to itself; null with the reason.
void* OpenSharedLibrary(const char* soname, std::string& why);
void* FindSharedSymbol(void* library, const char* name);

// The functions, the library opened the first time (from any thread, the
// others waiting); null with the reason when it or a function is missing.
// `fill(functions, library)` finds them all or answers false.
template <class Functions, class Fill>
const Functions* LoadSharedLibraryOnce(const char* soname, Fill fill, std::string& why) {
  struct Loaded {
    Functions functions;
    std::string why;  // empty once loaded
  };
  static const Loaded loaded = [&] {
    Loaded l;
    void* library = OpenSharedLibrary(soname, l.why);
    if (library && !fill(l.functions, library))
      l.why = std::string(soname) + " lacks functions the player calls";
    return l;
  }();
  if (!loaded.why.empty()) {
    why = loaded.why;
    return nullptr;
  }
  return &loaded.functions;
}

// One function, `prefix` and `name`; false when the library lacks it.
template <class Function>
bool FindSharedFunction(void* library, const char* prefix, const char* name, Function& function) {
  function =
      reinterpret_cast<Function>(FindSharedSymbol(library, (std::string(prefix) + name).c_str()));
  return function != nullptr;
}

// The `fill` of a struct with a member for each name an X-macro `list`
// gives, found in the library as `prefix` and the name.
#define DMP_FIND_SHARED_FUNCTIONS(list, prefix) \
  [](auto& functions, void* library) {          \
    const char* kPrefix = prefix;               \
    bool all = true;                            \
    list(DMP_FIND_SHARED_FUNCTION) return all;  \
  }
#define DMP_FIND_SHARED_FUNCTION(name) \
  all = ::dmp::FindSharedFunction(library, kPrefix, #name, functions.name) && all;

}  // namespace dmp
