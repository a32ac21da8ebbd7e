// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up, key loop, configuration and the play action.
#pragma once

#include "menu/core/state.h"

// The program's body, from the start-token check to the key loop.
void VorkUi();

void SetTextMode();
bool DirExists(const Str& path);
void FindProgramDir();

// Configuration file.
void LoadConfiguration();
void CloseDown();
[[noreturn]] void QuitCommand();
// The end from outside (the terminal closed, SIGTERM): CloseDown and exit
// code 1, as a quit; nothing when the program is closing down already.
void EndFromOutside();

// Enter: writes the play list and the batch file and ends, or returns.
void PlaySelection(FileEntry* list);
