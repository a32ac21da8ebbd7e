// SPDX-License-Identifier: GPL-2.0-or-later
// DOS, the services of INT 21h the programs call. Every call answers with a
// DOS error code (0 for success). Paths are DOS paths: an optional drive
// letter and colon, backslashes, names matched without regard to case.
#pragma once

#include <cstdint>

namespace dos {

using Error = uint16_t;
enum : Error {
  kOk = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInsufficientMemory = 8,
  kBadEnvironment = 10,
  kBadFormat = 11,
  kInvalidAccess = 12,
  kInvalidDrive = 15,
  kCurrentDirectory = 16,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kWriteProtected = 19,
  kDriveNotReady = 21,
  kWriteFault = 29,
  kReadFault = 30,
  kGeneralFailure = 31,
  kFileExists = 80,
};

enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// Drives: 0 is A:.
uint8_t current_drive();                       // 19h
uint8_t set_current_drive(uint8_t drive);      // 0Eh; answers the number of drive letters
Error get_current_dir(uint8_t drive, char out[256]);  // 47h: drive 0 default, 1 A:; no
                                               // drive, no leading backslash
Error change_dir(const char* path);            // 3Bh; the drive's own current directory
Error make_dir(const char* path);              // 39h
Error remove_dir(const char* path);            // 3Ah

// Directory search into the DTA (43 bytes, the DOS find-data layout).
#pragma pack(push, 1)
struct FindData {
  uint8_t reserved[21];  // the search's own state
  uint8_t attr;
  uint16_t time;
  uint16_t date;
  uint32_t size;
  char name[13];  // 8.3, NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(FindData) == 43);

void set_dta(void* dta);                              // 1Ah
void* get_dta();                                      // 2Fh
Error find_first(const char* path, uint8_t attr_mask);  // 4Eh
Error find_next();                                    // 4Fh

// Files. Handles 0, 1 and 2 are the console.
using Handle = uint16_t;
enum : uint8_t { kOpenRead = 0, kOpenWrite = 1, kOpenReadWrite = 2 };
Error create(const char* path, uint8_t attr, Handle& handle);     // 3Ch
Error open(const char* path, uint8_t mode, Handle& handle);       // 3Dh
Error close(Handle handle);                                       // 3Eh
Error read(Handle handle, void* buf, uint16_t count, uint16_t& done);         // 3Fh
Error write(Handle handle, const void* buf, uint16_t count, uint16_t& done);  // 40h
Error seek(Handle handle, uint8_t origin, int32_t offset, uint32_t& position);  // 42h
Error remove(const char* path);                                   // 41h
Error get_attr(const char* path, uint8_t& attr);                  // 4300h
Error rename(const char* from, const char* to);                   // 56h: fails if `to` exists
// 7160h: the host's own name of the file or directory a path names (of a
// root, its drive's host directory), spelled in code page 437 with '?' for
// what the code page cannot show.
Error long_name(const char* path, char out[256]);
// Puts `from` in place of `to` in one step, so that `to` is always either
// the old file or the whole new one.
Error replace(const char* from, const char* to);
// Writing a whole file anew: the bytes go to a file of a name no one can
// foresee beside it, which commit() puts in its place in one step, keeping
// its mode; closed without commit, it is thrown away. The user's own link
// is written at its target. Where the directory takes no new file but the
// file itself can be written, the handle writes it in place.
Error create_replacement(const char* path, Handle& handle);
Error commit(Handle handle);

// Whether the file a path names may be taken at its word (settings, a
// batch file, a program to run): a plain file of the user's or root's that
// no one else may write, with one link unless it is the user's own, reached
// through no other user's link (see host::open_to_read). EXEC runs nothing
// else.
bool user_controls(const char* path);

// Opens a file to read only when the user may take it at its word, by the
// rule of user_controls checked on the descriptor that is then read; else
// the reason to tell the user, and an error.
enum class Trust : uint8_t {
  kTaken,
  kMissing,         // nothing of that name (a link that leads nowhere too)
  kNotAFile,        // a directory, a FIFO, a device or a socket
  kUnreadable,      // the host would not open it
  kAnotherUsers,    // another user's file, or reached through another user's link
  kOthersMayWrite,  // the user's or root's, but someone else may write it
  kOthersMayPlace,  // not the user's own, and another name of it lies elsewhere
};
Error open_taken(const char* path, Handle& handle, Trust& trust);

// Whether a new file could be made where `path` names one: its directory
// exists and takes new files from the user.
bool may_create(const char* path);

// Date and time.
struct Date {
  uint16_t year;
  uint8_t month, day, weekday;
};
struct Time {
  uint8_t hour, minute, second, hundredths;
};
Date get_date();  // 2Ah
Time get_time();  // 2Ch

// The running program.
const char* program_path();      // full DOS path, as DOS keeps it behind the environment
const uint8_t* command_tail();   // PSP:80h: count, characters, CR
const uint8_t* fcb1();           // PSP:5Ch, 37 bytes
const uint8_t* fcb2();           // PSP:6Ch
const char* environment();       // NUL-terminated strings; an empty one ends the block

// EXEC (4B00h): loads and runs a program and returns when it has ended.
// The file is opened once, checked by the rule of user_controls() and run
// from that descriptor; kAccessDenied when the rule refuses it, kBadFormat
// when the host cannot load it.
struct ExecParams {
  const char* environment;  // null: a copy of the caller's
  const uint8_t* tail;      // count, characters, CR
  const uint8_t* fcb1;
  const uint8_t* fcb2;
};
Error exec(const char* path, const ExecParams& params);
// 4Dh: low byte the exit code, high byte how it ended (0 normal, 1 Ctrl-C,
// 2 critical error or crash, 3 resident). Reading clears it.
uint16_t child_status();

Error resize_memory(uint16_t paragraphs);  // 4Ah
bool get_break_check();                    // 3300h
void set_break_check(bool on);             // 3301h

// 4Ch. Ends the program at once; exit procedures are the run-time's.
[[noreturn]] void terminate(uint8_t code);

}  // namespace dos
