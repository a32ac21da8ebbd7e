// SPDX-License-Identifier: GPL-2.0-or-later
#include "pulse_library.h"

#include "shared_library.h"

namespace dmp {

const PulseLibrary* LoadPulseLibrary(std::string& why) {
  // The versioned name is the one runtime packages install; plain libpulse.so usually comes only
  // with development files.
  return LoadSharedLibraryOnce<PulseLibrary>(
      "libpulse.so.0", DMP_FIND_SHARED_FUNCTIONS(DMP_PULSE_FUNCTIONS, "pa_"), why);
}

}  // namespace dmp
