// SPDX-License-Identifier: GPL-2.0-or-later
// The menu bar, the status line, the pull-down engine and the menu chain,
// the File menu, the About box and the help screen.
#pragma once

#include <cstdint>

#include "platform/str.h"

using MenuAction = void (*)();

constexpr uint8_t MenuLeft = 253;
constexpr uint8_t MenuRight = 254;
constexpr uint8_t MenuClosed = 255;

extern uint8_t MenuItem;

void PullDownMenu(uint8_t X, uint8_t Y, uint8_t Width, const Str* Items, const MenuAction* Actions,
                  char* HotKeys, int Count, bool StayOpen, uint8_t& Sel);
void DrawMenuBar();
void DrawStatusLine();
void HighlightMenuTitle(uint8_t n);
// Opens menu m (1 File, 2 Options, 3 Advanced Options) and follows Left and
// Right from menu to menu until one closes.
void RunMenuChain(uint8_t m);
void RunMenuBar();

void FileMenu(uint8_t& NextMenu);
void AboutBox();
void HelpScreen();
