// SPDX-License-Identifier: GPL-2.0-or-later
// libarchive's functions, loaded when a file is first opened. libarchive and
// what it links (libxml2, ICU, nettle, the compressors) loaded before main
// would hold back the thread that builds libopenmpt's tables, and so the
// first sound, by some 2 ms.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace dmp {

#define DMP_ARCHIVE_FUNCTIONS(X)                                                                                  \
  X(entry_filetype) X(entry_pathname) X(entry_size) X(entry_size_is_set) X(error_string) X(filter_count)        \
  X(format) X(read_data_block) X(read_data_skip) X(read_free) X(read_new) X(read_next_header) X(read_open_fd)   \
  X(read_open_memory) X(read_support_filter_bzip2) X(read_support_filter_compress) X(read_support_filter_grzip) \
  X(read_support_filter_gzip) X(read_support_filter_lrzip) X(read_support_filter_lz4)                          \
  X(read_support_filter_lzip) X(read_support_filter_lzma) X(read_support_filter_lzop)                          \
  X(read_support_filter_uu) X(read_support_filter_xz) X(read_support_filter_zstd)                              \
  X(read_support_format_7zip) X(read_support_format_cab) X(read_support_format_lha)                            \
  X(read_support_format_rar) X(read_support_format_rar5) X(read_support_format_raw)                            \
  X(read_support_format_tar) X(read_support_format_zip)

// archive_<name> as <name>.
struct ArchiveLibrary {
#define DMP_ARCHIVE_MEMBER(name) decltype(&::archive_##name) name = nullptr;
  DMP_ARCHIVE_FUNCTIONS(DMP_ARCHIVE_MEMBER)
#undef DMP_ARCHIVE_MEMBER
};

// The functions, loading the library the first time (from any thread); null
// with the reason when it cannot be loaded. It stays loaded to the end.
const ArchiveLibrary* LoadArchiveLibrary(std::string& why);

}  // namespace dmp
