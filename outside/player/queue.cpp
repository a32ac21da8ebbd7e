// SPDX-License-Identifier: GPL-2.0-or-later
#include "queue.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>

namespace dmp {

// Keeps the list of entries and walks it by subsong, module and entry. Fill must come first: it
// builds entries_ and a known_ of the same length, both indexed by entry number. Forward and
// Backward open files through OpenReader and NextModule, which note in known_ what they find, and
// a move to another module changes track_, reader_ and module_ together. After such a move Loaded
// or LoadFailed has to follow, since until then subsongs_ holds the count of the module before.
// The rows for the screen are rebuilt from known_ and track_ when they are next asked for.
std::string Shown(const std::string& name) {
  return name.size() > 200 ? name.substr(0, 197) + "..." : name;
}

namespace {

std::string BaseName(const std::string& path, char sep) {
  size_t at = path.rfind(sep);
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

void PlayQueue::Fill(const Settings& settings, uint32_t seed) {
  ReadLists(settings);
  if (settings.random && !entries_.empty()) {
    std::mt19937 gen(seed);
    // Each place from the last down swaps with a random one at or before it: of three entries, 2
    // swaps with one of 0 to 2, then 1 with 0 or 1. An empty list is kept out because size() - 1
    // would wrap round.
    for (size_t i = entries_.size() - 1; i > 0; --i) std::swap(entries_[i], entries_[gen() % (i + 1)]);
  }
  known_.assign(entries_.size(), Known{});
}

// Given to the reader as its stop question. The reader learns only that it must stop, so the
// reason is kept in a flag for Forward and Backward to look at afterwards.
bool PlayQueue::StopReading() {
  switch (hooks_.Interrupt()) {
    case QueueHooks::Stop::kNo: return false;
    case QueueHooks::Stop::kQuit: quit_ = true; return true;
    case QueueHooks::Stop::kPrevious: stop_previous_ = true; return true;
    case QueueHooks::Stop::kNext: stop_next_ = true; return true;
  }
  return false;
}

void PlayQueue::Loaded(int subsong, int subsongs) {
  // Replaces the INT_MAX that Backward leaves in the place of a subsong number.
  track_.subsong = subsong;
  subsongs_ = subsongs;
  Known& k = known_[static_cast<size_t>(track_.entry)];
  for (Known::Module& m : k.modules)
    if (m.ordinal == track_.ordinal) m.subsongs = subsongs_;
  rows_dirty_ = true;
}

// A rebuild sets row_ too, which is why current_row() calls this first.
const std::vector<std::string>& PlayQueue::rows() {
  if (rows_dirty_) BuildRows();
  return rows_;
}

bool PlayQueue::FindList(const std::string& name, std::string& host_path) {
  // The list the menu program wrote is in the programs' directory: a bare
  // name is looked for there first, and any list is read only if it is the
  // user's own (or root's) and no one else may change it.
  std::vector<std::string> candidates;
  bool bare = name.find_first_of("\\:/") == std::string::npos;
  std::string dir = io_.ProgramDir();
  // "C:\DMP" and "A.LST" give "C:\DMP\A.LST"; a directory that already ends in a backslash, such
  // as "C:\", gets no second one.
  if (bare && !dir.empty()) candidates.push_back(dir + (dir.back() == '\\' ? "" : "\\") + name);
  candidates.push_back(name);
  for (const std::string& c : candidates) {
    std::string host, why;
    if (!io_.Resolve(c, host)) continue;
    // A refused candidate does not end the search: the name as given is still tried after the one
    // in the programs' directory.
    if (!ListFileIsTrusted(host, why)) {
      Say("Passing over play list ", c, ": " + why);
      continue;
    }
    host_path = host;
    return true;
  }
  return false;
}

void PlayQueue::ReadLists(const Settings& settings) {
  for (const std::string& name : settings.lists) {
    std::string host;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!FindList(name, host)) {
      Say("Play list ", name, " not found");
      continue;
    }
    if (!ReadHostFile(host, bytes, why)) {
      // The reason is matched by its text, so this wording must stay the same as ReadHostFile's.
      Say("Play list ", name, why == "empty file" ? " is empty" : ": " + why);
      continue;
    }
    std::vector<std::string> lines = SplitListLines(std::string(bytes.begin(), bytes.end()));
    if (lines.empty()) Say("Play list ", name, " is empty");
    for (std::string& line : lines) entries_.push_back(std::move(line));
  }
  for (const std::string& path : settings.paths) entries_.push_back(path);
}

bool PlayQueue::OpenReader(int index, EntryReader& reader) {
  const std::string& name = entries_[static_cast<size_t>(index)];
  hooks_.Reading(index);
  std::string host, why;
  if (name.size() > io_.LongestName()) {
    Say("Skipping ", name, ": name too long");
    return false;
  }
  if (!io_.Resolve(name, host)) {
    Say("Skipping ", name, ": not found");
    return false;
  }
  if (!reader.Open(host, why)) {
    Say("Skipping ", name, ": " + why);
    return false;
  }
  known_[static_cast<size_t>(index)].archive = reader.archive();
  return true;
}

void PlayQueue::Notes(int index, const std::vector<Note>& notes) {
  const std::string& name = entries_[static_cast<size_t>(index)];
  for (const Note& n : notes)
    Say("Skipping ", n.member.empty() ? name : name + " > " + n.member, ": " + n.why);
}

// Gets the next module from ordinal `from` on and enters it in known_. False means either that the
// entry has no more or that the reading was stopped; reader.stopped() tells which.
bool PlayQueue::NextModule(int index, EntryReader& reader, int from, Member& module) {
  std::vector<Note> notes;
  hooks_.Reading(index);
  bool got = reader.Next(module, notes, [this] { return StopReading(); }, from);
  Notes(index, notes);
  Known& k = known_[static_cast<size_t>(index)];
  if (got) {
    // Going back reads the same members again, so a module is entered only if its ordinal is new.
    auto it = std::find_if(k.modules.begin(), k.modules.end(),
                           [&](const Known::Module& m) { return m.ordinal == module.ordinal; });
    if (it == k.modules.end()) {
      k.modules.push_back({module.name, module.ordinal, 0});
      // Kept in archive order because track_.module and Backward use the position in this vector.
      // The subsong count stays 0 until Loaded fills it in.
      std::sort(k.modules.begin(), k.modules.end(),
                [](const Known::Module& a, const Known::Module& b) { return a.ordinal < b.ordinal; });
      rows_dirty_ = true;
    }
  } else if (!reader.stopped()) {
    // Said only when a reading from the start found nothing and left no note, so that an archive
    // whose members were already reported gets no second line.
    if (k.modules.empty() && k.archive && from == 0 && notes.empty())
      Say("Skipping ", entries_[static_cast<size_t>(index)], ": no modules in the archive");
    // Set only when the reading was not stopped; Backward then relies on the list of modules
    // without reading the entry through.
    k.complete = true;
  }
  return got;
}

bool PlayQueue::Forward(bool subsong_only) {
  if (track_.entry >= 0 && track_.subsong + 1 < subsongs_) {
    ++track_.subsong;
    return true;
  }
  if (subsong_only) return false;
  Track from = track_;
  Member module;
  // The reader of the current entry is still open, so the search goes on behind the member playing
  // instead of from the start.
  if (track_.entry >= 0 && track_.entry < static_cast<int>(entries_.size()) &&
      NextModule(track_.entry, *reader_, track_.ordinal + 1, module)) {
    track_ = {from.entry, from.module + 1, module.ordinal, 0};
    module_ = std::move(module);
    return true;
  }
  for (int i = from.entry + 1; i < static_cast<int>(entries_.size()) && !quit_; ++i) {
    if (stop_previous_) break;
    stop_next_ = false;
    // A reader of its own, so that reader_ and module_ stay those of the current track until a
    // playable module has been found.
    auto reader = std::make_unique<EntryReader>();
    if (!OpenReader(i, *reader)) continue;
    if (NextModule(i, *reader, 0, module)) {
      track_ = {i, 0, module.ordinal, 0};
      reader_ = std::move(reader);
      module_ = std::move(module);
      return true;
    }
  }
  if (stop_previous_ && !quit_) {
    // Back from where the reading was asked to stop.
    stop_previous_ = false;
    track_ = from;
    if (track_.entry >= 0) {
      // The result is not needed: when there is nothing before, track_ is unchanged and the
      // current module is played again.
      Backward();
      return true;
    }
  }
  track_.entry = static_cast<int>(entries_.size());
  return false;
}

bool PlayQueue::Backward(bool subsong_only) {
  if (track_.subsong > 0) {
    --track_.subsong;
    return true;
  }
  if (subsong_only) return false;
  // What is read again on the way back was told about on the way here.
  struct Quiet {
    bool& flag;
    explicit Quiet(bool& f) : flag(f) { flag = true; }
    ~Quiet() { flag = false; }
  } quiet(quiet_);
  // The module before: its place is known, so the archive is read anew up
  // to it, passing over what lies between.
  auto back_to = [&](int entry, int module_index, const Known::Module& m) {
    auto reader = std::make_unique<EntryReader>();
    Member module;
    // On failure track_, reader_ and module_ are left alone, so the caller can try an earlier
    // entry.
    if (!OpenReader(entry, *reader) || !NextModule(entry, *reader, m.ordinal, module)) return false;
    // INT_MAX asks for the last subsong, whose number is not known before the module is loaded.
    track_ = {entry, module_index, module.ordinal, INT_MAX};
    reader_ = std::move(reader);
    module_ = std::move(module);
    return true;
  };
  if (track_.module > 0) {
    const Known& k = known_[static_cast<size_t>(track_.entry)];
    int index = track_.module - 1;
    if (index < static_cast<int>(k.modules.size()) && back_to(track_.entry, index, k.modules[static_cast<size_t>(index)]))
      return true;
  }
  for (int i = track_.entry - 1; i >= 0 && !quit_; --i) {
    Known& k = known_[static_cast<size_t>(i)];
    if (!k.complete) {
      // Read through once to learn its modules.
      EntryReader reader;
      Member module;
      if (!OpenReader(i, reader)) continue;
      // With modules at ordinals 2 and 5 the calls start from 0, 3 and 6, and the last one finds
      // nothing and marks the entry complete.
      int from = 0;
      while (NextModule(i, reader, from, module)) from = module.ordinal + 1;
      if (reader.stopped()) return false;
    }
    if (k.modules.empty()) continue;
    if (back_to(i, static_cast<int>(k.modules.size()) - 1, k.modules.back())) return true;
  }
  // At the top: the current module again, from the start.
  return false;
}

std::string PlayQueue::TrackName() const {
  std::string name = entries_[static_cast<size_t>(track_.entry)];
  if (!module_.name.empty()) name += " > " + module_.name;
  return name;
}

void PlayQueue::BuildRows() {
  rows_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) {
    char num[32];
    std::snprintf(num, sizeof num, "%5zu  ", i + 1);
    const Known& k = known_[i];
    bool here = static_cast<int>(i) == track_.entry;
    // An entry gets rows of its own below it when it is an archive, or a single module known to
    // have several subsongs.
    bool expand = k.archive || (k.modules.size() == 1 && k.modules[0].subsongs > 1);
    if (here && !expand) row_ = static_cast<int>(rows_.size());
    rows_.push_back(num + entries_[i]);
    if (!expand) continue;
    for (size_t m = 0; m < k.modules.size(); ++m) {
      const Known::Module& mod = k.modules[m];
      // A count of 0 means not loaded yet, and such a module still gets one row.
      int subsongs = mod.subsongs > 1 ? mod.subsongs : 1;
      for (int s = 0; s < subsongs; ++s) {
        // The subsong may still be INT_MAX here; with 3 subsongs it is taken as 2, the last row of
        // the module.
        if (here && static_cast<int>(m) == track_.module && s == std::min(track_.subsong, subsongs - 1))
          row_ = static_cast<int>(rows_.size());
        std::string row = "         > " + (mod.name.empty() ? BaseName(entries_[i], '\\') : mod.name);
        if (subsongs > 1) row += "  " + std::to_string(s + 1) + "/" + std::to_string(subsongs);
        rows_.push_back(row);
      }
    }
  }
  rows_dirty_ = false;
}

}  // namespace dmp
