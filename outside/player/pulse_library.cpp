// SPDX-License-Identifier: GPL-2.0-or-later
#include "pulse_library.h"

#include <dlfcn.h>

namespace dmp {
namespace {

constexpr char kLibrary[] = "libpulse.so.0";

struct Loaded {
  PulseLibrary functions;
  std::string why;  // empty once loaded
};

Loaded Load() {
  Loaded loaded;
  void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* e = dlerror();
    loaded.why = e ? e : std::string(kLibrary) + " could not be loaded";
    return loaded;
  }
  PulseLibrary& f = loaded.functions;
  bool all = true;
#define DMP_PULSE_FIND(name)                                                         \
  f.name = reinterpret_cast<decltype(f.name)>(dlsym(lib, "pa_" #name));             \
  all = all && f.name != nullptr;
  DMP_PULSE_FUNCTIONS(DMP_PULSE_FIND)
#undef DMP_PULSE_FIND
  if (!all) loaded.why = std::string(kLibrary) + " lacks functions the player calls";
  return loaded;
}

}  // namespace

const PulseLibrary* LoadPulseLibrary(std::string& why) {
  static const Loaded loaded = Load();
  if (!loaded.why.empty()) {
    why = loaded.why;
    return nullptr;
  }
  return &loaded.functions;
}

}  // namespace dmp
