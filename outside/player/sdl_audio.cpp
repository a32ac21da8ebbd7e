// SPDX-License-Identifier: GPL-2.0-or-later
#include "sdl_audio.h"

#include <dlfcn.h>

namespace dmp {
namespace {

constexpr char kLibrary[] = "libSDL2-2.0.so.0";

template <typename F>
bool Find(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

}  // namespace

const SdlAudio* LoadSdlAudio(std::string& why) {
  static SdlAudio sdl;
  static bool loaded = false;
  static std::string failed;
  if (loaded) return &sdl;
  if (!failed.empty()) {
    why = failed;
    return nullptr;
  }
  void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* e = dlerror();
    failed = e ? e : std::string(kLibrary) + " could not be loaded";
    why = failed;
    return nullptr;
  }
  if (!Find(lib, "SDL_InitSubSystem", sdl.InitSubSystem) || !Find(lib, "SDL_QuitSubSystem", sdl.QuitSubSystem) ||
      !Find(lib, "SDL_GetError", sdl.GetError) || !Find(lib, "SDL_OpenAudioDevice", sdl.OpenAudioDevice) ||
      !Find(lib, "SDL_CloseAudioDevice", sdl.CloseAudioDevice) ||
      !Find(lib, "SDL_PauseAudioDevice", sdl.PauseAudioDevice) ||
      !Find(lib, "SDL_LockAudioDevice", sdl.LockAudioDevice) ||
      !Find(lib, "SDL_UnlockAudioDevice", sdl.UnlockAudioDevice) ||
      !Find(lib, "SDL_GetAudioDeviceStatus", sdl.GetAudioDeviceStatus)) {
    failed = std::string(kLibrary) + " lacks the audio functions";
    why = failed;
    return nullptr;
  }
  loaded = true;
  return &sdl;
}

}  // namespace dmp
