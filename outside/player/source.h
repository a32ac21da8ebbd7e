// From a list entry to module bytes: reading the file, telling modules from
// archives, and taking the modules out of an archive in their order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dmp {

constexpr size_t kMaxFileBytes = size_t{256} << 20;
// All the modules of one archive together, which are held at once.
constexpr size_t kMaxArchiveBytes = size_t{512} << 20;

struct Member {
  std::string name;  // the path inside the archive
  std::vector<uint8_t> bytes;
};

// The lines of a play list: LF, CR LF or CR end a line, blanks around a
// line are dropped, empty lines skipped.
std::vector<std::string> SplitListLines(const std::string& text);

// Reads a whole host file. False with the reason ("not found", "a
// directory", "empty file", ...) when there is nothing to play in it.
bool ReadHostFile(const std::string& host_path, std::vector<uint8_t>& bytes, std::string& why);

// True when libopenmpt recognises the bytes as a module it reads.
bool LooksLikeModule(const std::vector<uint8_t>& bytes);

enum class ArchiveResult { kNotArchive, kOk, kDamaged, kTooLarge };
// Takes the members that are modules, in archive order. kDamaged keeps the
// modules read before the damage, with the reason in `why`; kTooLarge those
// read before kMaxArchiveBytes was reached.
ArchiveResult ReadArchive(const std::vector<uint8_t>& bytes, std::vector<Member>& modules,
                          std::string& why);

}  // namespace dmp
