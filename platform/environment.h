// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS environment of a new session, built once from the host's.
#pragma once

#include "platform/session.h"

// PATH in DOS form (the programs' directory first, then the host PATH
// directories a drive reaches), COMSPEC naming our interpreter unless the
// user set one, then the other host variables while they fit.
void build_dos_environment(session::State& state);
