// What a module that models windows of its own (the shell's desktop windows) offers the window module: its windows
// join the one window table, so that FindWindowA, FindWindowExA, GetWindowThreadProcessId and SendMessageA find
// them beside every other kind of window.
#pragma once

#include <windows.h>

namespace platform::win32::user
{

// Answers a message sent to one of the module's windows, on the sender's thread, reading and writing through the
// pointers given; false leaves the result 0.
using PseudoWindowAnswer = bool (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

struct PseudoWindow
{
    HWND hwnd;              // a value of the module's own handle range
    HWND parent;            // another pseudo window, or null for a top-level one
    const char* class_name; // compared without case by the window search
    const char* title;
};

// Adds the windows, parents before their children; they belong to the program's initial thread, are never
// destroyed and have no X window. False when a value is already in the table. Safe before main.
bool register_pseudo_windows(const PseudoWindow* windows, int count, PseudoWindowAnswer answer);

} // namespace platform::win32::user
