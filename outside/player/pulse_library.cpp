// SPDX-License-Identifier: GPL-2.0-or-later
#include "pulse_library.h"

#include "shared_library.h"

namespace dmp {

const PulseLibrary* LoadPulseLibrary(std::string& why) {
  auto fill = [](PulseLibrary& f, void* library) {
    bool all = true;
#define DMP_PULSE_FIND(name) all = FindSharedFunction(library, "pa_" #name, f.name) && all;
    DMP_PULSE_FUNCTIONS(DMP_PULSE_FIND)
#undef DMP_PULSE_FIND
    return all;
  };
  return LoadSharedLibraryOnce<PulseLibrary>("libpulse.so.0", fill, why);
}

}  // namespace dmp
