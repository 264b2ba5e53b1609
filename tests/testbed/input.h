#pragma once

// Real mouse and keyboard input, through SendInput, as a user gives it.

#include <windows.h>

#include <initializer_list>

namespace testbed {

// Moves the mouse pointer to a point in screen coordinates, no button pressed.
void MoveMouseTo(POINT screen_point);
// A left click at a point in screen coordinates. Successive clicks land a few pixels
// apart so that two of them never count as a double click.
void ClickAt(POINT screen_point);
// A left click at the centre of a window.
void Click(HWND window);

// Presses the keys in order and releases them in reverse: {VK_MENU, VK_F4} is Alt+F4.
void PressKeys(std::initializer_list<WORD> keys);

}  // namespace testbed
