// Loading, saving and the command line of the settings object.
#include "shell/zmvoSettings.h"

#include "shell/zmvoLog.h"
#include "shell/zmvoModuleFolder.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const char kSection[] = "zibnmavo";
const char kFileName[] = "zibnmavo.ini";

// atoi's reading (leading blanks, a sign, decimal digits; anything else gives 0), saturating instead of
// overflowing on a number too large for an int.
int ReadInteger(const char* szText)
{
    char* pEnd = nullptr;
    long lValue = strtol(szText, &pEnd, 10);
    if (lValue > INT_MAX)
        return INT_MAX;
    if (lValue < INT_MIN)
        return INT_MIN;
    return static_cast<int>(lValue);
}
} // namespace

bool m_bSaveSettings = false;

zmvoHolder<zmvoSettings> swSettings(new zmvoSettings);

zmvoSettings::zmvoSettings() : m_hParentWindow(NULL), m_hPreviewThread(NULL)
{
    memset(m_szIniFile, 0, sizeof(m_szIniFile));
    char szFolder[MAX_PATH];
    int iFolder = zmvoGetModuleFolder(szFolder, sizeof(szFolder));
    // A folder too long for the path buffer gives way to the current directory rather than a cut path.
    if (static_cast<size_t>(iFolder) + sizeof(kFileName) > sizeof(m_szIniFile))
        szFolder[0] = '\0';
    snprintf(m_szIniFile, sizeof(m_szIniFile), "%s%s", szFolder, kFileName);
    Load();
}

zmvoSettings::zmvoSettings(const char* szIniFile) : m_hParentWindow(NULL), m_hPreviewThread(NULL)
{
    memset(m_szIniFile, 0, sizeof(m_szIniFile));
    snprintf(m_szIniFile, sizeof(m_szIniFile), "%s", szIniFile);
    Load();
}

zmvoSettings::~zmvoSettings()
{
    if (m_bSaveSettings)
        Save();
}

int zmvoSettings::ReadNumber(const char* szKey, const char* szDefault) const
{
    char szValue[256];
    GetPrivateProfileStringA(kSection, szKey, szDefault, szValue, sizeof(szValue), m_szIniFile);
    return ReadInteger(szValue);
}

void zmvoSettings::WriteNumber(const char* szKey, int iValue) const
{
    char szValue[256];
    wsprintfA(szValue, "%d", iValue);
    WritePrivateProfileStringA(kSection, szKey, szValue, m_szIniFile);
}

int zmvoSettings::Load()
{
    int iValue = ReadNumber("Free Camera Delay", "50");
    if (iValue > 100)
        iValue = 100;
    if (iValue < 0)
        iValue = 0;
    m_iFreeCameraDelay = iValue;

    m_iCameraSpeed = ReadNumber("Camera Speed", "12");
    m_iSleep = ReadNumber("Sleep", "12");

    iValue = ReadNumber("Desktop detail", "10");
    if (iValue > 20)
        iValue = 20;
    if (iValue < 0)
        iValue = 0;
    m_iDesktopDetail = iValue;

    m_iAlternate = ReadNumber("Alternate", "9");
    m_bDisplayPhysics = ReadNumber("Display Physics", "0") != 0;
    m_bFPS = ReadNumber("FPS", "0") != 0;
    m_bDemoMode = ReadNumber("Demo mode", "0") != 0;
    m_bDebug = ReadNumber("debug", "0") != 0;
    m_iAdditionalZibNumber = ReadNumber("Additional Zib Number", "16");
    m_iLightsNumber = ReadNumber("Lights Number", "7");
    m_iAmbient = ReadNumber("Ambient", "5");
    m_fEmissive = static_cast<float>(ReadNumber("Emissive", "8") * 0.05);

    unsigned uRatio = static_cast<unsigned>(ReadNumber("PreviewRatio", "30"));
    if (uRatio < 10)
        uRatio = 10;
    m_uPreviewRatio = uRatio;
    return 1;
}

int zmvoSettings::Save()
{
    WriteNumber("Free Camera Delay", m_iFreeCameraDelay);
    WriteNumber("Camera Speed", m_iCameraSpeed);
    WriteNumber("Sleep", m_iSleep);
    WriteNumber("Desktop detail", m_iDesktopDetail);
    WriteNumber("Display Physics", m_bDisplayPhysics ? 1 : 0);
    WriteNumber("Alternate", m_iAlternate);
    WriteNumber("FPS", m_bFPS ? 1 : 0);
    WriteNumber("Demo mode", m_bDemoMode ? 1 : 0);
    WriteNumber("Additional Zib Number", m_iAdditionalZibNumber);
    WriteNumber("Lights Number", m_iLightsNumber);
    WriteNumber("Ambient", m_iAmbient);

    // wsprintfA has no floating point: the emissive level goes through the C runtime, rounded to a whole number.
    char szValue[256];
    snprintf(szValue, sizeof(szValue), "%1.0f", static_cast<double>(m_fEmissive * 20));
    WritePrivateProfileStringA(kSection, "Emissive", szValue, m_szIniFile);
    return 1;
}

int zmvoSettings::ParseCommandLine(const char* szCommandLine)
{
    const char* p = szCommandLine;

    // Skip the program name: by its quotes, or up to and including the first blank.
    if (*p == '"')
    {
        ++p;
        while (*p != '\0' && *p != '"')
            ++p;
        if (*p == '"')
            ++p;
    }
    else
    {
        while (*p != '\0' && *p != ' ')
            ++p;
        if (*p == ' ')
            ++p;
    }

    while (*p != '\0' && *p != '/' && *p != '-')
        ++p;
    if (*p == '\0')
        return 0;

    const char cSwitch = p[1];
    zmvoLog::Trace("zmvoSettings::ParseCommandLine() - %c", cSwitch);

    int iMode;
    switch (cSwitch)
    {
    case 'a':
    case 'A':
        iMode = 4;
        break;
    case 'c':
    case 'C':
        return 0;
    case 'p':
    case 'P':
        iMode = 1;
        break;
    case 't':
    case 'T':
        return 3;
    default:
        return 2;
    }

    // "p" and "a": the parent window's handle is the first decimal number after the letter.
    const char* pDigits = p + 2;
    while (*pDigits != '\0' && (*pDigits < '0' || *pDigits > '9'))
        ++pDigits;
    if (*pDigits != '\0')
        m_hParentWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(ReadInteger(pDigits)));
    return iMode;
}

int zmvoSettings::ShowSettingsDialog(HINSTANCE hInstance, int iDialogId)
{
    return static_cast<int>(DialogBoxParamA(hInstance, MAKEINTRESOURCEA(iDialogId), NULL, SettingsDlgProc, 0));
}
