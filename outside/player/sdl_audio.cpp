// SPDX-License-Identifier: GPL-2.0-or-later
#include "sdl_audio.h"

#include "shared_library.h"

namespace dmp {

const SdlAudio* LoadSdlAudio(std::string& why) {
  auto fill = [](SdlAudio& f, void* library) {
    bool all = true;
#define DMP_SDL_FIND(name) all = FindSharedFunction(library, "SDL_" #name, f.name) && all;
    DMP_SDL_FUNCTIONS(DMP_SDL_FIND)
#undef DMP_SDL_FIND
    return all;
  };
  return LoadSharedLibraryOnce<SdlAudio>("libSDL2-2.0.so.0", fill, why);
}

}  // namespace dmp
