// SPDX-License-Identifier: GPL-2.0-or-later
#include <archive.h>
#include <archive_entry.h>

#include "modgen.h"

namespace modgen {

// Packs files in memory with libarchive, choosing container and compression apart (tar.gz is pax
// tar plus the gzip filter, gz the raw format plus the same filter), and returns an empty vector
// if any step fails.
std::vector<uint8_t> Pack(const std::string& format, const std::vector<NamedFile>& files) {
  archive* a = archive_write_new();
  if (format == "zip") archive_write_set_format_zip(a);
  if (format == "7z") archive_write_set_format_7zip(a);
  if (format == "tar" || format == "tar.gz") archive_write_set_format_pax_restricted(a);
  if (format == "tar.gz" || format == "gz") archive_write_add_filter_gzip(a);
  if (format == "gz") archive_write_set_format_raw(a);
  // Room for the files stored as they are, and the archive's own headers.
  size_t room = 65536;
  // A file of 1000 bytes adds 3024. Output that outgrows the room makes a write fail, and so the
  // whole call.
  for (const auto& [name, bytes] : files) room += 2 * bytes.size() + 1024;
  std::vector<uint8_t> out(room);
  size_t used = 0;
  bool ok = archive_write_open_memory(a, out.data(), out.size(), &used) == ARCHIVE_OK;
  for (const auto& [name, bytes] : files) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    ok = ok && archive_write_header(a, e) == ARCHIVE_OK;
    ok = ok &&
         archive_write_data(a, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
    archive_entry_free(e);
  }
  // Close stands before ok so that it runs even after a failure. It writes what is still buffered,
  // so used is final only afterwards.
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  if (!ok) return {};
  out.resize(used);
  return out;
}

}  // namespace modgen
