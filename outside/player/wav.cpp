// SPDX-License-Identifier: GPL-2.0-or-later
#include "wav.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/host.h"

namespace dmp {
namespace {

void Le16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Le32(uint8_t* p, uint32_t v) {
  Le16(p, v & 0xFFFF);
  Le16(p + 2, v >> 16);
}

// Where the render goes, by the rule every write of ours keeps (no link of
// another user's followed, no file but the user's own with one link cut, a
// FIFO or a device written as a stream); "-" is standard output, the
// player's own lines going to standard error instead. -1 with `why`.
int OpenSink(const std::string& path, bool& stream, std::string& why) {
  stream = false;
  if (path == "-") {
    int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
      why = std::strerror(errno);
      if (fd >= 0) close(fd);
      return -1;
    }
    stream = true;
    return fd;
  }
  int fd = host::open_to_write(path, stream);
  if (fd < 0)
    why = errno == EACCES ? "another user's file or link, or a file with a second name"
                          : std::strerror(errno);
  return fd;
}

}  // namespace

bool WavWriter::Open(const std::string& host_path, int rate, bool eight_bit, std::string& why) {
  Close();
  int fd = OpenSink(host_path, stream_, why);
  if (fd < 0) return false;
  file_ = fdopen(fd, "wb");
  if (!file_) {
    why = std::strerror(errno);
    close(fd);
    return false;
  }
  data_bytes_ = 0;
  int channels = 2, bits = eight_bit ? 8 : 16;
  int block = channels * bits / 8;
  uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  // A stream cannot be gone back over: its sizes say "as long as it goes".
  Le32(h + 4, stream_ ? 0xFFFFFFFFu : 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Le32(h + 16, 16);
  Le16(h + 20, 1);
  Le16(h + 22, static_cast<uint32_t>(channels));
  Le32(h + 24, static_cast<uint32_t>(rate));
  Le32(h + 28, static_cast<uint32_t>(rate * block));
  Le16(h + 32, static_cast<uint32_t>(block));
  Le16(h + 34, static_cast<uint32_t>(bits));
  std::memcpy(h + 36, "data", 4);
  Le32(h + 40, stream_ ? 0xFFFFFFFFu - 36 : 0);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) {
    why = std::strerror(errno);
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

bool WavWriter::Write(const uint8_t* bytes, size_t count) {
  if (!file_) return false;
  if (std::fwrite(bytes, 1, count, file_) != count) return false;
  data_bytes_ += count;
  return true;
}

bool WavWriter::Close() {
  if (!file_) return true;
  if (stream_) {
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
  }
  uint64_t limit = 0xFFFFFFFFull - 36;
  uint32_t data = static_cast<uint32_t>(data_bytes_ < limit ? data_bytes_ : limit);
  uint8_t v[4];
  bool ok = true;
  Le32(v, data + 36);
  ok = ok && std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(v, 1, 4, file_) == 4;
  Le32(v, data);
  ok = ok && std::fseek(file_, 40, SEEK_SET) == 0 && std::fwrite(v, 1, 4, file_) == 4;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}

}  // namespace dmp
