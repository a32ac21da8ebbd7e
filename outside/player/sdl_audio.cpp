// SPDX-License-Identifier: GPL-2.0-or-later
#include "sdl_audio.h"

#include "shared_library.h"

namespace dmp {

const SdlAudio* LoadSdlAudio(std::string& why) {
  // The first call's outcome is kept, failure included, so later calls do not try again.
  return LoadSharedLibraryOnce<SdlAudio>("libSDL2-2.0.so.0",
                                         DMP_FIND_SHARED_FUNCTIONS(DMP_SDL_FUNCTIONS, "SDL_"), why);
}

}  // namespace dmp
