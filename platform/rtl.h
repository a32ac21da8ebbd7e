// SPDX-License-Identifier: GPL-2.0-or-later
// The run-time library under the system's programs: parameters, ending with
// exit procedures, run-time errors, the heap, directories with drive letters,
// and text files with CR LF lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos.h"
#include "platform/str.h"

namespace rtl {

// Called first by every program's main: joins or makes the DOS session and
// takes the PSP the parent's EXEC handed over (or builds one from argv).
void start(int argc, char** argv);

// The command line as DOS gave it: 0 is the program's full path.
int param_count();
Str param_str(int index);

// Ends the program with `code` after running the exit procedures, last
// added first. The run-time's own exit procedure restores the machine.
[[noreturn]] void halt(uint8_t code);
void add_exit_proc(void (*proc)());

// The host ends the program from outside: SIGTERM, or SIGHUP when its
// terminal closes. Without a procedure set here the program ends at once,
// the terminal given back and nothing kept. With one, the signal is only
// noted and `proc` runs once, from the next key read or key test, to end
// the program as a normal end would; a Ctrl-Break is still a Ctrl-Break.
// Set back to none, an end asked for and not yet taken ends the program.
void set_outside_end_proc(void (*proc)());

// "Runtime error N at 0000:0000." on the console, then halt(N).
[[noreturn]] void run_error(uint8_t code);

// The heap: a block of `size` bytes, or run-time error 203 when none is left.
void* get_mem(size_t size);
// From now on memory running out anywhere in the program, the platform's own
// tables included, is run-time error 203 too, never an abort.
void heap_errors_end_program();
void free_mem(void* block);

// Current directory of `drive` (0 the current drive, 1 A:) with its drive
// letter, as "C:\MODS" or "C:\".
Str get_dir(uint8_t drive);
// Makes `path` current; a drive letter in it makes that drive current too.
// Answers the DOS error, 0 on success.
dos::Error ch_dir(const Str& path);

// Text files: lines end with CR LF when written; LF, CR LF or a lone CR end
// a line when read.
struct TextFile {
  dos::Handle handle = 0;
  bool open = false;
  bool writing = false;
  bool eof = false;
  uint16_t buf_pos = 0;
  uint16_t buf_len = 0;
  uint8_t buf[512] = {};
};
// Each answers the DOS error (0 on success) the way {$I-} IOResult does.
dos::Error reset(TextFile& f, const Str& path);    // open for reading
// Open for reading only a file the user may take at its word
// (dos::open_taken); `trust` says why not.
dos::Error reset_taken(TextFile& f, const Str& path, dos::Trust& trust);
dos::Error rewrite(TextFile& f, const Str& path);  // create, replacing
dos::Error close(TextFile& f);
// A whole file written anew: the old one stays until commit() puts the new
// one in its place; close() instead throws the new one away.
dos::Error rewrite_whole(TextFile& f, const Str& path);
dos::Error commit(TextFile& f);
// Reads one line: at most 255 characters are kept, the rest of the line is
// skipped. At end of file the text is empty. A Ctrl-Z (1Ah) ends the file
// for reading, as in DOS.
dos::Error readln(TextFile& f, Str& line);
// Reads a whole number the way Readln of an integer does: blanks and line
// ends are skipped; at end of file the number is 0. Not a number: error 106.
dos::Error readln_long(TextFile& f, int32_t& value);
dos::Error writeln(TextFile& f, const Str& line);
bool eof(TextFile& f);

}  // namespace rtl
