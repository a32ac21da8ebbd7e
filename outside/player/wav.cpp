#include "wav.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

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

bool Trusted(uid_t owner) { return owner == geteuid() || owner == 0; }

// Where the render goes, by the rule every write of ours keeps: each link on
// the way, a directory's or the last name's, is followed only when the user
// or root owns it, as the path gives it. -1 with `why` when refused.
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
  int dir = open(path.size() > 0 && path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::string rest = path;
  int fd = -1;
  bool created = false;
  int links = 0;
  while (dir >= 0) {
    size_t start = rest.find_first_not_of('/');
    if (start == std::string::npos) {
      errno = EISDIR;
      break;
    }
    size_t end = rest.find('/', start);
    std::string name = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string after = end == std::string::npos ? "" : rest.substr(end);
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      if (!Trusted(st.st_uid)) {
        close(dir);
        why = "it is reached through another user's link";
        return -1;
      }
      if (++links > 40) {
        errno = ELOOP;
        break;
      }
      char target[PATH_MAX];
      ssize_t n = readlinkat(dir, name.c_str(), target, sizeof target - 1);
      if (n <= 0) break;
      target[n] = '\0';
      if (target[0] == '/') {
        close(dir);
        dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      }
      rest = std::string(target) + after;
      continue;
    }
    if (after.find_first_not_of('/') != std::string::npos) {
      int next = openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      close(dir);
      dir = next;
      rest = after;
      continue;
    }
    // The last name: an existing file is opened as it is, nothing cut yet;
    // a missing one is made, and never through a name someone put there first.
    fd = openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      created = fd >= 0;
    }
    // It changed under us (a link or a file appeared): look again.
    if (fd < 0 && (errno == ELOOP || errno == EEXIST) && ++links <= 40) continue;
    break;
  }
  int err = errno;
  if (dir >= 0) close(dir);
  if (fd < 0) {
    why = std::strerror(err);
    return -1;
  }
  struct stat st;
  const char* refused = nullptr;
  if (fstat(fd, &st) != 0) {
    refused = std::strerror(errno);
  } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    if (Trusted(st.st_uid)) stream = true;
    else refused = "another user owns it";
  } else if (!S_ISREG(st.st_mode)) {
    refused = "it is not a file";
  } else if (!created && st.st_uid != geteuid()) {
    refused = "another user owns it";
  } else if (!created && st.st_nlink != 1) {
    refused = "it has another name (a second link), which would change too";
  } else if (!created && ftruncate(fd, 0) != 0) {
    refused = std::strerror(errno);
  }
  if (refused) {
    why = refused;
    close(fd);
    return -1;
  }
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
