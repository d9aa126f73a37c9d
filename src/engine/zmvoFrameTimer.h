// The frame's clock: the time between two frames, the time step handed to the updates and the frame time on show.
// Pure arithmetic on timer readings, so that it can be checked without a device or a window.
#pragma once

#include <windows.h>

class zmvoFrameTimer
{
  public:
    zmvoFrameTimer();

    // Takes this frame's timer reading (milliseconds) and returns the time since the previous frame; 0 on the
    // very first call. The difference is unsigned, so it stays right across the timer's wrap.
    DWORD Tick(DWORD dwNow);

    // Sums frame times; once more than a second has been summed, the frame that crossed it goes on show.
    void Accumulate(DWORD dwFrameTime);
    DWORD GetFrameTimeOnShow() const
    {
        return m_dwFrameTimeOnShow;
    }

    // The updates' time step for a frame of dwFrameTime milliseconds (x 0.6 x 0.05). A frame after a long stall
    // counts as 100 ms, so that the characters do not leap across the screen.
    static float ElapsedTimeFor(DWORD dwFrameTime);

    // The per-frame sleep of the "Sleep" setting, bounded to 0..1000 ms: a negative value would sleep for weeks.
    static DWORD BoundedSleep(int iSleep);

    // The "Camera Speed" setting as the camera's time factor, bounded to the dialog's range 0..20: a speed written
    // into the file by hand, of millions, would fling the camera out of the world in one step and leave the screen
    // black.
    static int BoundedCameraSpeed(int iCameraSpeed);

  private:
    bool m_bStarted;           // false until the first reading
    DWORD m_dwPreviousTime;    // the previous frame's reading
    DWORD m_dwAccumulator;     // milliseconds summed since the frame time on show last changed
    DWORD m_dwFrameTimeOnShow; // 0 until more than a second has been summed
};
