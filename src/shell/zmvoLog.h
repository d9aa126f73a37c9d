// The diagnostic log "zibnmavo.log" beside the program: one line per trace while enabled, each line opened,
// appended and closed under one critical section, so lines of different threads never mix.
#pragma once

#include "shell/zmvoRelaxed.h"

#include <cstdarg>

#include <windows.h>

#if defined(__GNUC__)
#define ZMVO_PRINTF_FORMAT(format_index, first_argument) __attribute__((format(printf, format_index, first_argument)))
#else
#define ZMVO_PRINTF_FORMAT(format_index, first_argument)
#endif

class zmvoLog
{
  public:
    zmvoLog();
    // Writes to the given file instead of the one beside the program; tests use it.
    explicit zmvoLog(const char* szFileName);
    virtual ~zmvoLog();

    // The one log object, made on first use (swLog).
    static zmvoLog* GetInstance();

    // Writes one line when the log is enabled; otherwise the message is not even formatted.
    static void Trace(const char* szFormat, ...) ZMVO_PRINTF_FORMAT(1, 2);

    bool IsEnabled() const
    {
        return m_bEnabled;
    }
    void SetEnabled(bool bEnabled)
    {
        m_bEnabled = bEnabled;
    }

    // One line: the time stamp, a tab, the message (cut at 1023 characters), a line feed.
    void WriteV(const char* szFormat, va_list args);

    // Writes "year/month/day hour:minute:second.millisecond" of the local time; returns its length.
    // szBuffer holds at least 32 characters.
    static int FormatTimestamp(char* szBuffer);

    const char* GetFileName() const
    {
        return m_szFileName;
    }

  private:
    zmvoRelaxed<bool> m_bEnabled;     // set by the engine thread, read by every tracing thread
    char m_szFileName[MAX_PATH + 16]; // a full module path and the file name
    CRITICAL_SECTION m_cs;
};

// The log object; empty until the first trace, emptied by its deleter at exit.
extern zmvoLog* swLog;
