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
    if (library && !fill(l.functions, library)) l.why = std::string(soname) + " lacks functions the player calls";
    return l;
  }();
  if (!loaded.why.empty()) {
    why = loaded.why;
    return nullptr;
  }
  return &loaded.functions;
}

// In a `fill`: one function, false when the library lacks it.
template <class Function>
bool FindSharedFunction(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(FindSharedSymbol(library, name));
  return function != nullptr;
}

}  // namespace dmp
