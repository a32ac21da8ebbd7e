// SPDX-License-Identifier: GPL-2.0-or-later
// Built as libarchive.so.13 with none of libarchive's functions: found
// first on LD_LIBRARY_PATH, it is the player's libarchive that cannot be used.
extern "C" int vork_no_archive() { return 0; }
