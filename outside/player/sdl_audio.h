// SPDX-License-Identifier: GPL-2.0-or-later
// SDL2's audio functions, loaded the first time a device is asked of SDL.
// SDL is the way to a sound device when no sound server answers; loading it
// and all it links (X11, Wayland, ALSA) at every start would cost a player
// that plays through a server a few milliseconds before its first sound.
#pragma once

#include <SDL.h>

#include <string>

namespace dmp {

#define DMP_SDL_FUNCTIONS(X)                                                                                    \
  X(CloseAudioDevice) X(GetAudioDeviceStatus) X(GetError) X(InitSubSystem) X(LockAudioDevice) X(OpenAudioDevice) \
  X(PauseAudioDevice) X(QuitSubSystem) X(UnlockAudioDevice)

// SDL_<name> as <name>.
struct SdlAudio {
#define DMP_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  DMP_SDL_FUNCTIONS(DMP_SDL_MEMBER)
#undef DMP_SDL_MEMBER
};

// The functions, loading the library the first time (from any thread); null
// with the reason when it cannot be loaded. It stays loaded to the end.
const SdlAudio* LoadSdlAudio(std::string& why);

}  // namespace dmp
