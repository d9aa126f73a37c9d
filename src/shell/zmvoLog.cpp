#include "shell/zmvoLog.h"

#include "shell/zmvoModuleFolder.h"

#include <cstdio>
#include <cstring>

zmvoLog* swLog = NULL;

zmvoLog::zmvoLog() : m_bEnabled(false)
{
    InitializeCriticalSection(&m_cs);
    char szFolder[MAX_PATH];
    zmvoGetModuleFolder(szFolder, sizeof(szFolder));
    wsprintfA(m_szFileName, "%s%s", szFolder, "zibnmavo.log");
}

zmvoLog::zmvoLog(const char* szFileName) : m_bEnabled(false)
{
    InitializeCriticalSection(&m_cs);
    snprintf(m_szFileName, sizeof(m_szFileName), "%s", szFileName);
}

zmvoLog::~zmvoLog()
{
    DeleteCriticalSection(&m_cs);
}

zmvoLog* zmvoLog::GetInstance()
{
    if (swLog == NULL)
        swLog = new zmvoLog;
    return swLog;
}

void zmvoLog::Trace(const char* szFormat, ...)
{
    zmvoLog* pLog = GetInstance();
    if (!pLog->IsEnabled())
        return;
    va_list args;
    va_start(args, szFormat);
    pLog->WriteV(szFormat, args);
    va_end(args);
}

int zmvoLog::FormatTimestamp(char* szBuffer)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return wsprintfA(szBuffer, "%u/%02u/%02u %02u:%02u:%02u.%03u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                     st.wSecond, st.wMilliseconds);
}

void zmvoLog::WriteV(const char* szFormat, va_list args)
{
    EnterCriticalSection(&m_cs);
    FILE* pFile = fopen(m_szFileName, "a");
    if (pFile == NULL)
    {
        LeaveCriticalSection(&m_cs);
        return;
    }
    char szTime[64];
    FormatTimestamp(szTime);
    // Bounded: a longer message is cut to the buffer rather than written past it.
    char szMessage[1024];
    vsnprintf(szMessage, sizeof(szMessage), szFormat, args);
    // wsprintfA writes at most 1024 characters with the zero, so the line fits its buffer; a cut line has no
    // line feed.
    char szLine[1024];
    int iLength = wsprintfA(szLine, "%s\t%s\n", szTime, szMessage);
    fwrite(szLine, 1, static_cast<size_t>(iLength), pFile);
    fclose(pFile);
    LeaveCriticalSection(&m_cs);
}
