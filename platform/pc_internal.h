// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the platform: what the PC, DOS and the run-time share.
#pragma once

#include "platform/backend.h"
#include "platform/pc.h"

namespace pc::internal {

// Shows the page if a video mode is set.
void present(backend::Reason reason);
// From the SIGINT handler: async-signal-safe.
void signal_break();
bool vector_is_default(uint8_t vector);
void call_vector(uint8_t vector, IntRegs& regs);
// DOS's own INT 23h: the run-time ends the program with code 255.
void default_break_action();

}  // namespace pc::internal
