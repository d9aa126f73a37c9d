// The screen metrics the whole system reads: set once by WinMain before any other thread exists, 0 before that.
#pragma once

extern float m_fScreenWidth;  // primary screen width in pixels
extern float m_fScreenHeight; // primary screen height in pixels
extern int m_iIconResolution; // the system's large-icon height in pixels
