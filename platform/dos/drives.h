// SPDX-License-Identifier: GPL-2.0-or-later
// Setting up the drives of a new session from the host: mounts, the
// equipment word, the current drive and directory, the programs' drive.
#pragma once

#include "platform/session.h"

// Reads VORK_DRIVES ("X=HOSTDIR[=LABEL];..."); with nothing configured C:
// is the host root. Also finds the programs' directory and makes it reachable.
void dos_init_drives(session::State& state);
