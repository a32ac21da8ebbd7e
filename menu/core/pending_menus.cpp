// Stand-ins until the menus land; removed when they are merged.
#include "menu/menus/menus.h"
#include "menu/options/options.h"
void FileMenu(uint8_t& NextMenu) { NextMenu = 0; }
void OptionsMenu(uint8_t& NextMenu) { NextMenu = 0; }
void AdvancedOptionsMenu(uint8_t& NextMenu) { NextMenu = 0; }
void HighlightMenuTitle(uint8_t) {}
void HelpScreen() {}
void RunMenuBar() {}
void DrawStatusLine() {}
void DrawMenuBar() {}
