// SPDX-License-Identifier: GPL-2.0-or-later
// The play queue: the list's entries, the modules inside each (an archive's
// members), their subsongs, and where next and previous lead. What it finds
// on the way it says through its hooks; while a file is read or unpacked it
// asks them whether to stop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "player.h"
#include "settings.h"
#include "source.h"

namespace dmp {

// A name as a message shows it: long ones are cut so that the message stays
// one line.
std::string Shown(const std::string& name);

class QueueHooks {
 public:
  enum class Stop { kNo, kNext, kPrevious, kQuit };
  virtual ~QueueHooks() = default;
  // A line that names a file: `before`, the name, `after`.
  virtual void Say(const std::string& before, const std::string& name, const std::string& after) = 0;
  // An entry's file is being read, from now on.
  virtual void Reading(int entry) = 0;
  // Asked between blocks while reading.
  virtual Stop Interrupt() = 0;
};

class PlayQueue {
 public:
  PlayQueue(PlayerIo& io, QueueHooks& hooks) : io_(io), hooks_(hooks) {}

  // The entries: each list's lines in turn, then the paths named, shuffled
  // with `seed` when the settings ask for random order.
  void Fill(const Settings& settings, uint32_t seed);
  bool empty() const { return entries_.empty(); }
  int entries() const { return static_cast<int>(entries_.size()); }
  const std::string& entry_name(int index) const { return entries_[static_cast<size_t>(index)]; }

  // To the next subsong, module or entry; false past the end of the list.
  // With `subsong_only`, false when the module has no next subsong.
  bool Forward(bool subsong_only = false);
  // To the previous one; false at the top of the list or when stopped.
  bool Backward(bool subsong_only = false);
  // Told once the module has been loaded: the subsong libopenmpt took and
  // how many it has.
  void Loaded(int subsong, int subsongs);
  // Told when libopenmpt could not read it: it has no subsongs to go to.
  void LoadFailed() { subsongs_ = 1; }

  // The entry playing, from 0 (entries() past the end), and the rest of the
  // place.
  int entry() const { return track_.entry; }
  int subsong() const { return track_.subsong; }
  bool playing() const { return track_.entry >= 0 && track_.entry < entries(); }
  const Member& module() const { return module_; }
  // The entry's DOS path, with the member of an archive.
  std::string TrackName() const;
  bool quit() const { return quit_; }

  // The list as the screen shows it: a row per entry, and one per module of
  // an archive and per subsong; the row playing.
  const std::vector<std::string>& rows();
  int current_row() { rows(); return row_; }

 private:
  // Where the player is in the list.
  struct Track {
    int entry = -1;
    int module = 0;    // among the modules of the entry, from 0
    int ordinal = 0;   // the member's place in its archive
    int subsong = 0;
  };
  // What the player has learnt of an entry so far.
  struct Known {
    bool archive = false, complete = false;
    struct Module {
      std::string name;
      int ordinal = 0, subsongs = 0;
    };
    std::vector<Module> modules;
  };

  void Say(const std::string& before, const std::string& name, const std::string& after) {
    if (!quiet_) hooks_.Say(before, name, after);
  }
  bool FindList(const std::string& name, std::string& host_path);
  void ReadLists(const Settings& settings);
  bool OpenReader(int index, EntryReader& reader);
  void Notes(int index, const std::vector<Note>& notes);
  bool NextModule(int index, EntryReader& reader, int from, Member& module);
  bool StopReading();
  void BuildRows();

  PlayerIo& io_;
  QueueHooks& hooks_;
  std::vector<std::string> entries_;
  std::vector<Known> known_;
  Track track_;
  std::unique_ptr<EntryReader> reader_ = std::make_unique<EntryReader>();
  Member module_;
  int subsongs_ = 1;
  std::vector<std::string> rows_;
  int row_ = 0;
  bool rows_dirty_ = true;
  bool quit_ = false;
  bool quiet_ = false;  // no lines while going back over entries told of before
  bool stop_next_ = false, stop_previous_ = false;
};

}  // namespace dmp
