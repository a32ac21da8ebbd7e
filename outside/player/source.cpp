#include "source.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <libopenmpt/libopenmpt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dmp {

std::vector<std::string> SplitListLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(i, end - i);
    size_t a = line.find_first_not_of(" \t");
    size_t b = line.find_last_not_of(" \t");
    if (a != std::string::npos) lines.push_back(line.substr(a, b - a + 1));
    i = end;
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

bool ReadHostFile(const std::string& host_path, std::vector<uint8_t>& bytes, std::string& why) {
  bytes.clear();
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) {
    why = errno == ENOENT || errno == ENOTDIR ? "not found" : std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    why = "a directory";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a file";
    return false;
  }
  if (st.st_size == 0) {
    why = "empty file";
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    why = "too large";
    return false;
  }
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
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

bool LooksLikeModule(const std::vector<uint8_t>& bytes) {
  return openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, bytes.data(),
                                   bytes.size(), bytes.size(), openmpt_log_func_silent, nullptr,
                                   openmpt_error_func_ignore, nullptr, nullptr,
                                   nullptr) == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS;
}

ArchiveResult ReadArchive(const std::vector<uint8_t>& bytes, std::vector<Member>& modules,
                          std::string& why) {
  modules.clear();
  archive* a = archive_read_new();
  archive_read_support_filter_all(a);
  archive_read_support_format_zip(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_cab(a);
  // A compressed single file (MOD.GZ) reads as "raw"; a plain file is not one.
  archive_read_support_format_raw(a);
  if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
    // The raw format takes any bytes, so a failed open is a compression
    // that was recognised and breaks off early (a cut .tar.gz).
    const char* e = archive_error_string(a);
    why = e ? e : "unreadable";
    archive_read_free(a);
    return ArchiveResult::kDamaged;
  }
  size_t total = 0;
  ArchiveResult result = ArchiveResult::kOk;
  archive_entry* entry = nullptr;
  bool first = true;
  for (;;) {
    int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (first) {
      first = false;
      bool raw = archive_format(a) == ARCHIVE_FORMAT_RAW;
      if (raw && archive_filter_count(a) <= 1) {
        archive_read_free(a);
        return ArchiveResult::kNotArchive;
      }
    }
    if (r < ARCHIVE_WARN) {
      const char* e = archive_error_string(a);
      why = e ? e : "unreadable";
      result = ArchiveResult::kDamaged;
      break;
    }
    if (archive_entry_filetype(entry) != AE_IFREG && archive_format(a) != ARCHIVE_FORMAT_RAW)
      continue;
    int64_t declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
    if (declared > static_cast<int64_t>(kMaxFileBytes)) continue;
    Member m;
    const char* path = archive_entry_pathname(entry);
    m.name = path ? path : "";
    uint8_t chunk[65536];
    bool bad = false;
    for (;;) {
      la_ssize_t n = archive_read_data(a, chunk, sizeof chunk);
      if (n == 0) break;
      if (n < 0) {
        bad = true;
        break;
      }
      if (m.bytes.size() + static_cast<size_t>(n) > kMaxFileBytes) break;
      m.bytes.insert(m.bytes.end(), chunk, chunk + n);
    }
    if (bad) {
      const char* e = archive_error_string(a);
      why = e ? e : "unreadable";
      result = ArchiveResult::kDamaged;
      break;
    }
    if (m.bytes.empty() || !LooksLikeModule(m.bytes)) continue;
    total += m.bytes.size();
    if (total > kMaxArchiveBytes) {
      result = ArchiveResult::kTooLarge;
      break;
    }
    modules.push_back(std::move(m));
  }
  archive_read_free(a);
  return result;
}

}  // namespace dmp
