// The user's settings: read from "zibnmavo.ini" beside the program at start, written back at exit after an OK in
// the settings dialog. Also carries the parent window of the command line and the preview's engine thread.
#pragma once

#include "shell/zmvoHolder.h"
#include "shell/zmvoRelaxed.h"
#include <windows.h>

class zmvoSettings
{
  public:
    zmvoSettings();
    // Reads the given file instead of the one beside the program; tests use it.
    explicit zmvoSettings(const char* szIniFile);
    ~zmvoSettings();

    int Load();
    int Save();

    // The mode of the screen-saver command line: 0 settings dialog, 1 child of a window ("p"), 2 run ("s" and
    // every other letter), 3 run ("t"), 4 child of a window ("a"). For "p" and "a" it stores the window handle
    // that follows, when one does.
    int ParseCommandLine(const char* szCommandLine);

    static int ShowSettingsDialog(HINSTANCE hInstance, int iDialogId);

    // The settings dialog (zmvoSettingsDialog.cpp). Its sliders and boxes write the fields at once, so that a
    // running preview follows them; OK marks the settings for writing at exit.
    static INT_PTR CALLBACK SettingsDlgProc(HWND hDlg, UINT uMessage, WPARAM wParam, LPARAM lParam);
    // Registers "zmvoPreviewClass" and creates the hidden, borderless pop-up owned by *phOwner, "PreviewRatio"
    // percent of the screen; empty when the class cannot be registered.
    static HWND CreatePreviewWindow(const HWND* phOwner);
    static LRESULT CALLBACK PreviewWindowProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam);
    // Checks the box and enables the control it governs.
    static void CheckAndEnableControl(HWND hDlg, int iCheckBoxId, int iControlId);
    // Sets the slider to the position (0 when negative), then to the range 0..iMaximum, which keeps the position
    // within it, then runs the slider's own WM_HSCROLL handler.
    static void InitSlider(HWND hDlg, int iSliderId, int iPosition, int iMaximum);
    // The slider's position x 5 shown as "%d%%" in the value box iTextId, and returned.
    static int ShowSliderPercent(HWND hSlider, HWND hDlg, int iTextId);
    // The slider's position shown as "%d" in the value box iTextId, and returned.
    static int ShowSliderValue(HWND hSlider, HWND hDlg, int iTextId);

    HWND GetParentWindowHandle() const
    {
        return m_hParentWindow;
    }
    int GetFreeCameraDelay() const
    {
        return m_iFreeCameraDelay;
    }
    int GetCameraSpeed() const
    {
        return m_iCameraSpeed;
    }
    // Not clamped here: the frame bounds it before it sleeps.
    int GetSleep() const
    {
        return m_iSleep;
    }
    int GetDesktopDetail() const
    {
        return m_iDesktopDetail;
    }
    int GetAlternate() const
    {
        return m_iAlternate;
    }
    bool GetDisplayPhysics() const
    {
        return m_bDisplayPhysics;
    }
    bool GetFPS() const
    {
        return m_bFPS;
    }
    bool GetDemoMode() const
    {
        return m_bDemoMode;
    }
    bool GetDebug() const
    {
        return m_bDebug;
    }
    int GetAdditionalZibNumber() const
    {
        return m_iAdditionalZibNumber;
    }
    int GetLightsNumber() const
    {
        return m_iLightsNumber;
    }
    void SetLightsNumber(int iLightsNumber)
    {
        m_iLightsNumber = iLightsNumber;
    }
    int GetAmbient() const
    {
        return m_iAmbient;
    }
    float GetEmissive() const
    {
        return m_fEmissive;
    }
    unsigned GetPreviewRatio() const
    {
        return m_uPreviewRatio;
    }
    const char* GetIniFile() const
    {
        return m_szIniFile;
    }

  private:
    int ReadNumber(const char* szKey, const char* szDefault) const;
    void WriteNumber(const char* szKey, int iValue) const;

    // The fields the dialog changes while a preview's engine thread reads them are relaxed atomics.
    zmvoRelaxed<HWND> m_hParentWindow; // 0 = full screen
    char m_szIniFile[MAX_PATH];        // fixed after construction
    zmvoRelaxed<bool> m_bDisplayPhysics;
    zmvoRelaxed<bool> m_bDemoMode;
    zmvoRelaxed<bool> m_bDebug;
    zmvoRelaxed<bool> m_bFPS;
    zmvoRelaxed<int> m_iAdditionalZibNumber;
    zmvoRelaxed<int> m_iLightsNumber;
    zmvoRelaxed<int> m_iAmbient; // percent
    zmvoRelaxed<int> m_iFreeCameraDelay;
    zmvoRelaxed<int> m_iCameraSpeed;
    zmvoRelaxed<int> m_iSleep; // milliseconds
    zmvoRelaxed<int> m_iDesktopDetail;
    zmvoRelaxed<int> m_iAlternate; // -1 = no day/night cycle
    zmvoRelaxed<float> m_fEmissive;
    zmvoRelaxed<unsigned> m_uPreviewRatio; // percent of the screen
    HANDLE m_hPreviewThread;               // the preview's engine thread; main thread only
};

// Set by the dialog's OK and never cleared: the settings file is written at exit only then.
extern bool m_bSaveSettings;

extern zmvoHolder<zmvoSettings> swSettings;
