// SPDX-License-Identifier: GPL-2.0-or-later
// From a list entry to module bytes: reading the play list, telling modules
// from archives, and taking the modules out of an archive one at a time as
// they are needed, each recognised from its first bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct archive;
struct archive_entry;

namespace dmp {

struct ArchiveLibrary;

constexpr size_t kMaxFileBytes = size_t{256} << 20;

// The lines of a play list: LF, CR LF or CR end a line, blanks around a
// line are dropped, empty lines skipped. A UTF-8 byte order mark at the
// start is no part of the first line; Ctrl-Z ends the text.
std::vector<std::string> SplitListLines(const std::string& text);

// Reads a whole play list, by the rule ListFileIsTrusted() says, from the
// descriptor that rule was checked on. False with the reason ("not found",
// "a directory", "empty file", "others may write it", ...) when there is
// nothing to play in it. A FIFO or a device is never waited on.
bool ReadHostFile(const std::string& host_path, std::vector<uint8_t>& bytes, std::string& why);

// The files a host directory holds for playing, in name order, each
// subdirectory's in its place; hidden names (a leading dot) are passed
// over, and so are links to directories, so that no walk goes round in a
// circle. False with the reason when the directory cannot be read.
bool FilesUnder(const std::string& host_dir, std::vector<std::string>& files, std::string& why);

// A play list is read only when the platform's rule of whose files lets it
// be taken at its word (the user's or root's, no one else may write it, one
// link unless the user's own, no other user's link on the way); false with
// the reason otherwise.
bool ListFileIsTrusted(const std::string& host_path, std::string& why);

// True when libopenmpt recognises the bytes as a module it reads.
bool LooksLikeModule(const std::vector<uint8_t>& bytes);

// Asked between blocks while a file is read or unpacked; true stops it.
using StopCheck = std::function<bool()>;

struct Member {
  std::string name;  // the path inside the archive, empty for a plain file
  int ordinal = 0;   // the member's place in the archive, from 0
  std::vector<uint8_t> bytes;
};

// What was passed over on the way: a member (or, with an empty name, the
// entry itself) and why.
struct Note {
  std::string member, why;
};

// One list entry: a module file, a module compressed on its own, or an
// archive. Members are read one at a time; what is not a module is passed
// over without unpacking it where the format allows.
class EntryReader {
 public:
  EntryReader() = default;
  ~EntryReader() { Close(); }
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;

  // False with the reason when the file cannot be read at all.
  bool Open(const std::string& host_path, std::string& why);
  // The same from bytes in memory (fuzzing, tests).
  bool OpenMemory(std::vector<uint8_t> bytes, std::string& why);
  void Close();
  bool archive() const { return archive_; }

  // The next module whose place is at least `from` (from 0 on). False when
  // there is none left or `stop` answered true (then stopped() is true).
  // What was passed over goes to `notes`.
  bool Next(Member& module, std::vector<Note>& notes, const StopCheck& stop, int from = 0);
  bool stopped() const { return stopped_; }

 private:
  bool Start(std::string& why);
  // True when the file's first bytes are a module's.
  bool StartsAsModule();
  bool ReadPlain(Member& module, std::vector<Note>& notes, const StopCheck& stop);
  int ReadBlocks(Member& m, size_t enough, std::string& why, const StopCheck& stop);
  bool PassOver(const StopCheck& stop);
  std::string NotAModule() const;

  int fd_ = -1;
  std::vector<uint8_t> memory_;
  const ArchiveLibrary* lib_ = nullptr;  // libarchive, once a reader was asked of it
  std::string no_archives_;  // why libarchive could not be loaded
  bool from_memory_ = false;
  ::archive* a_ = nullptr;
  ::archive_entry* entry_ = nullptr;
  int first_ = 0;  // the answer for the first header, read while telling the kind
  bool have_first_ = false;
  bool archive_ = false, raw_ = false, plain_done_ = false, ended_ = false, stopped_ = false;
  int ordinal_ = -1;  // the member last read
};

}  // namespace dmp
