/*
 * Turns millisecond readings into frame durations and time steps, and clamps two settings; only
 * Tick and Accumulate change the object's state, the other three depend on their argument alone.
 */
#include "engine/zmvoFrameTimer.h"

namespace
{
const DWORD kLongestFrame = 100;  // milliseconds a single frame may advance the characters
const DWORD kLongestSleep = 1000; // milliseconds
const int kFastestCamera = 20;    // the settings dialog's highest "Camera Speed"
} // namespace

zmvoFrameTimer::zmvoFrameTimer() : m_bStarted(false), m_dwPreviousTime(0), m_dwAccumulator(0), m_dwFrameTimeOnShow(0) {}

DWORD zmvoFrameTimer::Tick(DWORD dwNow)
{
    if (!m_bStarted)
    {
        m_bStarted = true;
        m_dwPreviousTime = dwNow;
    }
    // Modulo 2^32: a reading of 5 after 0xFFFFFFFB gives 10.
    const DWORD dwFrameTime = dwNow - m_dwPreviousTime;
    m_dwPreviousTime = dwNow;
    return dwFrameTime;
}

void zmvoFrameTimer::Accumulate(DWORD dwFrameTime)
{
    m_dwAccumulator += dwFrameTime;
    // The excess is dropped, not carried over: 990 + 16 = 1006 puts 16 on show and restarts from
    // 0.
    if (m_dwAccumulator > 1000)
    {
        m_dwFrameTimeOnShow = dwFrameTime;
        m_dwAccumulator = 0;
    }
}

float zmvoFrameTimer::ElapsedTimeFor(DWORD dwFrameTime)
{
    // 16 ms gives a step of 0.48; from 100 ms on it stays at 3.0.
    const DWORD dwCounted = dwFrameTime < kLongestFrame ? dwFrameTime : kLongestFrame;
    return static_cast<float>(dwCounted) * 0.6f * 0.05f;
}

DWORD zmvoFrameTimer::BoundedSleep(int iSleep)
{
    if (iSleep < 0)
        return 0;
    // Negatives must be gone before this cast: -1 would turn into 4294967295 and sleep the full
    // 1000 ms.
    return static_cast<DWORD>(iSleep) < kLongestSleep ? static_cast<DWORD>(iSleep) : kLongestSleep;
}

int zmvoFrameTimer::BoundedCameraSpeed(int iCameraSpeed)
{
    if (iCameraSpeed < 0)
        return 0;
    return iCameraSpeed < kFastestCamera ? iCameraSpeed : kFastestCamera;
}
