// SPDX-License-Identifier: GPL-2.0-or-later
// The player: the list, the switches, each module to the WAV sink or the
// device, the screen and the keys. What it needs from outside comes
// through PlayerIo, so that the same engine runs on DOS and in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dmp {

class PlayerIo {
 public:
  virtual ~PlayerIo() = default;
  virtual void Line(const std::string& text) = 0;  // one message line
  // The host file a DOS path names; false when none does.
  virtual bool Resolve(const std::string& dos_path, std::string& host_path) = 0;
  virtual std::string ProgramDir() = 0;  // DOS directory of the player
  virtual std::string Env(const char* name) = 0;
  // The text page to draw on, null when there is no screen.
  virtual uint16_t* BeginScreen() = 0;
  virtual void ShowScreen() = 0;
  virtual void EndScreen() = 0;
  virtual bool PollKey(uint16_t& key) = 0;
  virtual void SleepMs(int ms) = 0;
  // Sleeps up to `ms`, less when a key comes: true when one is there.
  virtual bool WaitKey(int ms) {
    SleepMs(ms);
    return false;
  }
  // True when the process ends with the player: what it holds need not be
  // given back first.
  virtual bool EndsProcess() { return false; }
  // True when the lines that end a run with nothing played must stay a
  // while before the program ends (under VORK the browser would be back at
  // once); a shell keeps them anyway.
  virtual bool NoticeWaits() { return true; }
  // The longest name an entry may have: a DOS text's 255 characters, or
  // what the host allows where entries are host names.
  virtual size_t LongestName() { return 255; }
};

// Plays what the command tail names. Answers the exit code: 0 when the list
// was played or quit, 1 when there was nothing to play or nowhere to play it.
int RunPlayer(const std::string& tail, PlayerIo& io);
// The same with the switches read already, and what reading them said.
struct Settings;
int RunPlayer(const Settings& settings, const std::vector<std::string>& messages, PlayerIo& io);

}  // namespace dmp
