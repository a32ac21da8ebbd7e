// SPDX-License-Identifier: GPL-2.0-or-later
#include "source.h"

#include <dirent.h>
#include <fcntl.h>
#include <libopenmpt/libopenmpt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive_library.h"
#include "platform/host.h"

namespace dmp {
namespace {

const size_t kProbeBytes = openmpt_probe_file_header_get_recommended_size();
constexpr size_t kBlock = 65536;

int Probe(const uint8_t* data, size_t size, int64_t file_size) {
  if (file_size >= 0)
    return openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, data, size,
                                     static_cast<uint64_t>(file_size), openmpt_log_func_silent,
                                     nullptr, openmpt_error_func_ignore, nullptr, nullptr, nullptr);
  return openmpt_probe_file_header_without_filesize(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, data,
                                                    size, openmpt_log_func_silent, nullptr,
                                                    openmpt_error_func_ignore, nullptr, nullptr,
                                                    nullptr);
}

std::string Error(const ArchiveLibrary& lib, archive* a) {
  const char* e = lib.error_string(a);
  return e && *e ? e : "unreadable";
}

// libarchive falls back to a host program (lrzip, lzop, grzip, ...) for
// compressions it has no code for. Only the filters it decodes itself are
// taken: each is tried once on an archive of its own, where a warning says
// that a program would run.
using Support = int (*)(archive*);
const std::vector<Support>& BuiltInFilters(const ArchiveLibrary& lib) {
  static const std::vector<Support> filters = [&] {
    const Support candidates[] = {
        lib.read_support_filter_gzip,  lib.read_support_filter_bzip2, lib.read_support_filter_compress,
        lib.read_support_filter_xz,    lib.read_support_filter_lzma,  lib.read_support_filter_lzip,
        lib.read_support_filter_zstd,  lib.read_support_filter_lz4,   lib.read_support_filter_lzop,
        lib.read_support_filter_grzip, lib.read_support_filter_lrzip, lib.read_support_filter_uu,
    };
    std::vector<Support> ok;
    for (Support s : candidates) {
      archive* trial = lib.read_new();
      if (s(trial) == ARCHIVE_OK) ok.push_back(s);
      lib.read_free(trial);
    }
    return ok;
  }();
  return filters;
}

archive* NewReader(const ArchiveLibrary& lib) {
  archive* a = lib.read_new();
  for (Support s : BuiltInFilters(lib)) s(a);
  lib.read_support_format_zip(a);
  lib.read_support_format_7zip(a);
  lib.read_support_format_lha(a);
  lib.read_support_format_tar(a);
  lib.read_support_format_rar(a);
  lib.read_support_format_rar5(a);
  lib.read_support_format_cab(a);
  // A compressed single file (MOD.GZ) reads as "raw"; a plain file is not one.
  lib.read_support_format_raw(a);
  return a;
}

// True when the bytes begin an archive or a compressed file that libarchive
// reads: a member like that is never opened in turn.
bool LooksLikeArchive(const ArchiveLibrary& lib, const uint8_t* bytes, size_t size) {
  archive* a = NewReader(lib);
  bool packed = lib.read_open_memory(a, bytes, size) == ARCHIVE_OK;
  archive_entry* entry = nullptr;
  if (packed) {
    int r = lib.read_next_header(a, &entry);
    packed = r >= ARCHIVE_WARN && (lib.format(a) != ARCHIVE_FORMAT_RAW || lib.filter_count(a) > 1);
  }
  lib.read_free(a);
  return packed;
}

bool OpenRegular(const std::string& host_path, int& fd, struct stat& st, std::string& why) {
  // Non-blocking, so that a FIFO under a module's name is never waited on.
  fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = errno == ENOENT || errno == ENOTDIR ? "not found" : std::strerror(errno);
    return false;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "a directory" : "not a file";
    ::close(fd);
    fd = -1;
    return false;
  }
  if (st.st_size == 0) {
    why = "empty file";
    ::close(fd);
    fd = -1;
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitListLines(const std::string& whole) {
  std::string_view text = whole;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (size_t eof = text.find('\x1A'); eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string::npos) end = text.size();
    std::string_view line = text.substr(i, end - i);
    size_t a = line.find_first_not_of(" \t");
    size_t b = line.find_last_not_of(" \t");
    if (a != std::string::npos) lines.emplace_back(line.substr(a, b - a + 1));
    i = end;
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

bool FilesUnder(const std::string& host_dir, std::vector<std::string>& files, std::string& why) {
  DIR* dir = opendir(host_dir.c_str());
  if (!dir) {
    why = std::strerror(errno);
    return false;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(dir))
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  std::string base = host_dir;
  if (base.empty() || base.back() != '/') base += '/';
  for (const std::string& name : names) {
    std::string path = base + name;
    struct stat st, link;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      std::string ignored;
      if (lstat(path.c_str(), &link) == 0 && !S_ISLNK(link.st_mode)) FilesUnder(path, files, ignored);
    } else if (S_ISREG(st.st_mode)) {
      files.push_back(path);
    }
  }
  return true;
}

bool ReadHostFile(const std::string& host_path, std::vector<uint8_t>& bytes, std::string& why) {
  bytes.clear();
  // Read from the descriptor the platform's rule was checked on, so what is
  // played is the list that passed.
  host::Control verdict;
  int fd = host::open_to_read(host_path, verdict);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    why = verdict == host::Control::kNotAFile && stat(host_path.c_str(), &st) == 0 &&
                  S_ISDIR(st.st_mode)
              ? "a directory"
              : host::control_reason(verdict);
    if (fd >= 0) ::close(fd);
    return false;
  }
  if (st.st_size == 0) {
    why = "empty file";
    ::close(fd);
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    why = "too large";
    ::close(fd);
    return false;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  if (bytes.empty()) {
    why = "empty file";
    return false;
  }
  return true;
}

bool ListFileIsTrusted(const std::string& host_path, std::string& why) {
  host::Control verdict;
  int fd = host::open_to_read(host_path, verdict);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  why = host::control_reason(verdict);
  return false;
}

bool LooksLikeModule(const std::vector<uint8_t>& bytes) {
  return Probe(bytes.data(), bytes.size(), static_cast<int64_t>(bytes.size())) ==
         OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS;
}

bool EntryReader::Open(const std::string& host_path, std::string& why) {
  Close();
  struct stat st;
  if (!OpenRegular(host_path, fd_, st, why)) return false;
  return Start(why);
}

bool EntryReader::OpenMemory(std::vector<uint8_t> bytes, std::string& why) {
  Close();
  if (bytes.empty()) {
    why = "empty file";
    return false;
  }
  memory_ = std::move(bytes);
  from_memory_ = true;
  return Start(why);
}

void EntryReader::Close() {
  if (a_) lib_->read_free(a_);
  a_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  memory_.clear();
  from_memory_ = archive_ = raw_ = plain_done_ = ended_ = stopped_ = have_first_ = false;
  ordinal_ = -1;
}

bool EntryReader::Start(std::string& why) {
  // A module file needs no libarchive: loading it and its libraries costs
  // more than the module's whole read.
  if (StartsAsModule()) return true;
  if (!lib_) lib_ = LoadArchiveLibrary(no_archives_);
  if (!lib_) return true;  // a plain file still plays; what is not one says why
  a_ = NewReader(*lib_);
  int r = from_memory_ ? lib_->read_open_memory(a_, memory_.data(), memory_.size())
                       : lib_->read_open_fd(a_, fd_, kBlock);
  if (r != ARCHIVE_OK) {
    // The raw format takes any bytes, so a failed open is a compression
    // that was recognised and breaks off early (a cut .tar.gz).
    why = "damaged archive (" + Error(*lib_, a_) + ")";
    lib_->read_free(a_);
    a_ = nullptr;
    return false;
  }
  first_ = lib_->read_next_header(a_, &entry_);
  have_first_ = true;
  bool raw = lib_->format(a_) == ARCHIVE_FORMAT_RAW;
  if (raw && lib_->filter_count(a_) <= 1) {
    // Not packed: the file itself is the module, if anything.
    lib_->read_free(a_);
    a_ = nullptr;
    have_first_ = false;
    if (fd_ >= 0) lseek(fd_, 0, SEEK_SET);
    return true;
  }
  raw_ = raw;
  archive_ = !raw;
  return true;
}

bool EntryReader::StartsAsModule() {
  if (from_memory_) return Probe(memory_.data(), memory_.size(), static_cast<int64_t>(memory_.size())) ==
                           OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS;
  struct stat st;
  if (fstat(fd_, &st) != 0) return false;
  std::vector<uint8_t> head(kProbeBytes);
  ssize_t n;
  do n = ::pread(fd_, head.data(), head.size(), 0);
  while (n < 0 && errno == EINTR);
  return n > 0 && Probe(head.data(), static_cast<size_t>(n), static_cast<int64_t>(st.st_size)) ==
                      OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS;
}

std::string EntryReader::NotAModule() const {
  return no_archives_.empty() ? "not a module" : "not a module, and no archive can be read (" + no_archives_ + ")";
}

bool EntryReader::ReadPlain(Member& m, std::vector<Note>& notes, const StopCheck& stop) {
  if (plain_done_) return false;
  plain_done_ = true;
  m = Member{};
  if (from_memory_) {
    if (Probe(memory_.data(), memory_.size(), static_cast<int64_t>(memory_.size())) !=
        OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS) {
      notes.push_back({"", NotAModule()});
      return false;
    }
    m.bytes = memory_;
    return true;
  }
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    notes.push_back({"", std::strerror(errno)});
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    notes.push_back({"", "too large"});
    return false;
  }
  size_t size = static_cast<size_t>(st.st_size);
  m.bytes.resize(size);
  size_t got = 0;
  bool probed = false;
  while (got < size) {
    size_t want = size - got < kBlock * 16 ? size - got : kBlock * 16;
    if (!probed && want > kProbeBytes) want = kProbeBytes;
    ssize_t n = ::read(fd_, m.bytes.data() + got, want);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (!probed) {
      // Told from its first bytes: what is no module is never read whole.
      probed = true;
      if (Probe(m.bytes.data(), got, static_cast<int64_t>(size)) ==
          OPENMPT_PROBE_FILE_HEADER_RESULT_FAILURE) {
        notes.push_back({"", NotAModule()});
        return false;
      }
    }
    if (stop && stop()) {
      stopped_ = true;
      return false;
    }
  }
  m.bytes.resize(got);
  if (!LooksLikeModule(m.bytes)) {
    notes.push_back({"", m.bytes.empty() ? "empty file" : NotAModule()});
    return false;
  }
  return true;
}

// Adds blocks to `m` until `enough` bytes are there (0: to its end). A
// block that comes with a warning (a check sum that does not match) is
// kept, and the warning is the answer.
int EntryReader::ReadBlocks(Member& m, size_t enough, std::string& why, const StopCheck& stop) {
  for (;;) {
    if (enough && m.bytes.size() >= enough) return ARCHIVE_OK;
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int r = lib_->read_data_block(a_, &block, &size, &offset);
    if (r == ARCHIVE_EOF) return ARCHIVE_EOF;
    if (r < ARCHIVE_WARN || offset < 0) {
      why = Error(*lib_, a_);
      return ARCHIVE_FATAL;
    }
    size_t end = static_cast<size_t>(offset) + size;
    if (end > kMaxFileBytes) {
      why = "too large";
      return ARCHIVE_FAILED;
    }
    if (m.bytes.size() < end) m.bytes.resize(end);  // holes of a sparse member are zeros
    if (size) std::memcpy(m.bytes.data() + offset, block, size);
    if (r == ARCHIVE_WARN) {
      why = Error(*lib_, a_);
      return ARCHIVE_WARN;
    }
    if (stop && stop()) {
      stopped_ = true;
      return ARCHIVE_FAILED;
    }
  }
}

bool EntryReader::PassOver(const StopCheck& stop) {
  // Where the format can step over a member's packed bytes, nothing is
  // unpacked; otherwise it is unpacked block by block, still listening.
  if (lib_->filter_count(a_) <= 1 && lib_->format(a_) != ARCHIVE_FORMAT_7ZIP) {
    lib_->read_data_skip(a_);
    return true;
  }
  const void* block;
  size_t size;
  la_int64_t offset;
  for (;;) {
    int r = lib_->read_data_block(a_, &block, &size, &offset);
    if (r != ARCHIVE_OK) return true;  // the end, or damage the next header reports
    if (stop && stop()) {
      stopped_ = true;
      return false;
    }
  }
}

bool EntryReader::Next(Member& m, std::vector<Note>& notes, const StopCheck& stop, int from) {
  stopped_ = false;
  if (!a_) return fd_ >= 0 || from_memory_ ? ReadPlain(m, notes, stop) : false;
  if (ended_) return false;
  Note damaged;  // a member that could not be read: told once the next header shows
  std::string damaged_why;  // libarchive's reason for it
  bool have_damaged = false;
  for (;;) {
    int r;
    if (have_first_) {
      r = first_;
      have_first_ = false;
    } else {
      r = lib_->read_next_header(a_, &entry_);
    }
    if (r == ARCHIVE_EOF) {
      ended_ = true;
      if (have_damaged) notes.push_back(raw_ ? Note{"", "damaged archive (" + damaged_why + ")"} : damaged);
      return false;
    }
    if (r < ARCHIVE_WARN) {
      // Nothing after this can be read: one line for the archive.
      ended_ = true;
      notes.push_back({"", "damaged archive (" + (have_damaged ? damaged_why : Error(*lib_, a_)) + ")"});
      return false;
    }
    if (have_damaged) {
      notes.push_back(damaged);
      have_damaged = false;
    }
    ++ordinal_;
    if (stop && stop()) {
      stopped_ = true;
      return false;
    }
    if (!raw_ && lib_->entry_filetype(entry_) != AE_IFREG) continue;
    if (ordinal_ < from) {
      if (!PassOver(stop)) return false;
      continue;
    }
    m = Member{};
    const char* path = lib_->entry_pathname(entry_);
    m.name = raw_ ? "" : path ? path : "";
    m.ordinal = ordinal_;
    int64_t declared = lib_->entry_size_is_set(entry_) ? lib_->entry_size(entry_) : -1;
    // The first bytes tell a module; the rest is unpacked only for one.
    std::string why;
    r = ReadBlocks(m, kProbeBytes, why, stop);
    if (stopped_) return false;
    if (m.bytes.empty() && r != ARCHIVE_EOF && r != ARCHIVE_OK) {
      damaged = {m.name, "damaged (" + why + ")"};
      damaged_why = why;
      have_damaged = true;
      continue;
    }
    if (m.bytes.empty()) continue;
    bool whole = r != ARCHIVE_OK;  // nothing more to read of it, for good or ill
    int probe = Probe(m.bytes.data(), std::min(m.bytes.size(), kProbeBytes), whole && r == ARCHIVE_EOF ? static_cast<int64_t>(m.bytes.size()) : declared);
    if (probe == OPENMPT_PROBE_FILE_HEADER_RESULT_FAILURE) {
      // Not a module, damaged or not: passed over, aloud where it is an
      // archive that someone may have meant to be played.
      if (raw_) notes.push_back({"", "not a module"});
      else if (LooksLikeArchive(*lib_, m.bytes.data(), m.bytes.size())) notes.push_back({m.name, "an archive inside the archive"});
      if (!whole && !PassOver(stop)) return false;
      continue;
    }
    if (declared > static_cast<int64_t>(kMaxFileBytes)) {
      notes.push_back({m.name, "too large"});
      if (!PassOver(stop)) return false;
      continue;
    }
    if (!whole) r = ReadBlocks(m, 0, why, stop);
    if (stopped_) return false;
    if (r == ARCHIVE_FAILED && why == "too large") {
      notes.push_back({m.name, why});
      if (!PassOver(stop)) return false;
      continue;
    }
    if (r != ARCHIVE_EOF) {
      damaged = {m.name, "damaged (" + why + ")"};
      damaged_why = why;
      have_damaged = true;
      continue;
    }
    if (!LooksLikeModule(m.bytes)) {
      if (raw_) notes.push_back({"", "not a module"});
      continue;
    }
    return true;
  }
}

}  // namespace dmp
