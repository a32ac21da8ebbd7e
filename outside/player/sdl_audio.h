// SPDX-License-Identifier: GPL-2.0-or-later
// SDL2's audio functions, loaded the first time a device is asked of SDL.
// SDL is the way to a sound device when no sound server answers; loading it
// and all it links (X11, Wayland, ALSA) at every start would cost a player
// that plays through a server a few milliseconds before its first sound.
#pragma once

#include <SDL.h>

#include <string>

namespace dmp {

struct SdlAudio {
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_GetError) GetError;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&SDL_LockAudioDevice) LockAudioDevice;
  decltype(&SDL_UnlockAudioDevice) UnlockAudioDevice;
  decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus;
};

// The functions, loading the library the first time; null with the reason
// when it cannot be loaded. The library stays loaded to the end.
const SdlAudio* LoadSdlAudio(std::string& why);

}  // namespace dmp
