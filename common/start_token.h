// SPDX-License-Identifier: GPL-2.0-or-later
// The token the launcher hands the menu program as its only parameter; the
// menu program runs only when it gets exactly this.
#pragma once

constexpr char StartToken[] = "Vk1995";
static_assert(sizeof(StartToken) == 7, "the start token has six characters");
