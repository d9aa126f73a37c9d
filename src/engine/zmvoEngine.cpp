#include "engine/zmvoEngine.h"

#include "shell/zmvoLog.h"
#include "shell/zmvoScreenMetrics.h"
#include "shell/zmvoSettings.h"

zmvoHolder<zmvoEngine> swEngine(new zmvoEngine);

float m_fElapsedTime = 0.6f;
bool m_bUseSkinningEffect = true;

namespace
{
const char kClassName[] = "zibnmavo";
const char kWindowTitle[] = "Zib'n Mavo window";
} // namespace

zmvoEngine::zmvoEngine()
    : m_fAmbientLevel(1.0f), m_fAmbientStep(0.0016f), m_hWnd(NULL), m_hInstance(NULL), m_bStop(false)
{
}

zmvoEngine::~zmvoEngine()
{
}

DWORD WINAPI zmvoEngine::InitialThreadProc(void*)
{
    // One running instance: the mutex is never closed, so it names this process until the process ends.
    CreateMutexA(NULL, FALSE, kClassName);
    if (GetLastError() == ERROR_ALREADY_EXISTS)
    {
        zmvoLog::Trace("zmvoEngine::InitialThreadProc() - %s already running.", kClassName);
        return 0;
    }
    zmvoEngine* pEngine = swEngine.Get();
    int rc = pEngine->mainProc();
    pEngine->DoShutdown();
    UnregisterClassA(kClassName, pEngine->m_hInstance);
    return static_cast<DWORD>(rc);
}

int zmvoEngine::mainProc()
{
    if (m_hInstance == NULL)
        return 1;
    if (swSettings->GetDebug())
        zmvoLog::GetInstance()->SetEnabled(true);

    HWND hParent = swSettings->GetParentWindowHandle();

    WNDCLASSEXA wc;
    memset(&wc, 0, sizeof(wc));
    wc.cbSize = sizeof(wc);
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = hParent == NULL ? FullScreenWndProc : ChildWndProc;
    wc.hInstance = m_hInstance;
    wc.hIcon = LoadIconA(NULL, IDI_APPLICATION);
    wc.hIconSm = LoadIconA(NULL, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.lpszClassName = kClassName;
    if (!RegisterClassExA(&wc))
        return 0;

    DWORD dwStyle = WS_POPUP | WS_VISIBLE;
    int iWidth = 640;
    int iHeight = 480;
    if (hParent == NULL)
    {
        ShowCursor(FALSE);
    }
    else
    {
        dwStyle = WS_CHILD | WS_DISABLED | WS_VISIBLE;
        RECT rcParent;
        if (GetWindowRect(hParent, &rcParent))
        {
            iWidth = rcParent.right - rcParent.left;
            iHeight = rcParent.bottom - rcParent.top;
        }
        else
        {
            iWidth = static_cast<int>(m_fScreenWidth / 3);
            iHeight = static_cast<int>(m_fScreenHeight / 3);
        }
    }

    m_hWnd = CreateWindowExA(0, kClassName, kWindowTitle, dwStyle, 0, 0, iWidth, iHeight, hParent, NULL,
                             m_hInstance, NULL);
    if (m_hWnd == NULL)
        return 1;

    if (!DoInit())
        return 1;

    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    UpdateWindow(m_hWnd);

    zmvoLog::Trace("zmvoEngine::mainProc() -> Starting message pump, waiting for signal to quit.");
    MSG msg;
    memset(&msg, 0, sizeof(msg));
    while (msg.message != WM_QUIT)
    {
        if (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        else if (!DoFrame())
        {
            break;
        }
    }
    zmvoLog::Trace("zmvoEngine::mainProc() <- Finishing message pump : WM_QUIT received.");
    return 0;
}

LRESULT CALLBACK zmvoEngine::FullScreenWndProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    // The first pointer position the process sees; any other position ends the screen saver.
    static bool s_bHaveFirstPosition = false;
    static POINT s_ptFirst;

    switch (uMessage)
    {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        PostMessageA(hWnd, WM_CLOSE, 0, 0);
        break;
    case WM_MOUSEMOVE: {
        POINT pt;
        if (GetCursorPos(&pt))
        {
            if (!s_bHaveFirstPosition)
            {
                s_bHaveFirstPosition = true;
                s_ptFirst = pt;
            }
            if (pt.x != s_ptFirst.x || pt.y != s_ptFirst.y)
                PostMessageA(hWnd, WM_CLOSE, 0, 0);
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(hWnd, uMessage, wParam, lParam);
}

LRESULT CALLBACK zmvoEngine::ChildWndProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    if (uMessage == WM_DESTROY)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hWnd, uMessage, wParam, lParam);
}

int zmvoEngine::DoInit()
{
    // TODO: the Direct3D object, the device and its caps decisions, the font, the render states, projection and
    // first view come first here, once the device layer exists.

    // Every random number of the system is drawn after this seed, once per engine run.
    srand(timeGetTime());

    HWND hParent = swSettings->GetParentWindowHandle();
    bool bDemoOn = hParent != NULL ? true : swSettings->GetDemoMode();
    zmvoLog::Trace("swSettings->GetParentWindowHandle() = %d, bDemoOn = %d", static_cast<int>(
                   reinterpret_cast<intptr_t>(hParent)), bDemoOn ? 1 : 0);

    // TODO: the desktop, herd, lamps, physics world, Mavo, vehicle list, credits and camera path are built
    // here, in that order, as their subsystems arrive.

    zmvoLog::Trace("DoInit() <- Initialization done.");
    return 1;
}

DWORD zmvoEngine::AdvanceAmbient(int iAlternate, int iAmbient)
{
    const float fLow = static_cast<float>(iAmbient) * 0.01f;
    float fShown = fLow;
    if (iAlternate >= 0)
    {
        m_fAmbientLevel += m_fAmbientStep;
        fShown = m_fAmbientLevel;
        if (m_fAmbientLevel > 1.0f)
        {
            fShown = 1.0f;
            if (m_fAmbientLevel > static_cast<float>(10 - iAlternate) * 0.5f)
            {
                m_fAmbientStep = -m_fAmbientStep;
                m_fAmbientLevel = 1.0f;
            }
        }
        if (m_fAmbientLevel < fLow)
        {
            fShown = fLow;
            if (m_fAmbientLevel < -0.5f * static_cast<float>(iAlternate))
            {
                m_fAmbientStep = -m_fAmbientStep;
                m_fAmbientLevel = fLow;
            }
        }
    }
    const int v = static_cast<int>(fShown * 255);
    const DWORD b = static_cast<DWORD>(v) & 0xFF;
    return 0xFF000000u + b * 0x10000u + b * 0x100u + b;
}

int zmvoEngine::DoFrame()
{
    if (m_bStop)
        return 0;

    const DWORD dwNow = timeGetTime();
    const DWORD dwFrameTime = m_FrameTimer.Tick(dwNow);

    const DWORD dwSleep = zmvoFrameTimer::BoundedSleep(swSettings->GetSleep());
    if (dwSleep != 0)
        Sleep(dwSleep);

    // TODO: clear the target and depth buffer once the device exists.
    const DWORD dwAmbient = AdvanceAmbient(swSettings->GetAlternate(), swSettings->GetAmbient());
    (void)dwAmbient; // TODO: D3DRS_AMBIENT once the device exists.

    // TODO: the herd, lights, Mavo, physics world and camera updates go here, with the camera's view.

    m_fElapsedTime = zmvoFrameTimer::ElapsedTimeFor(dwFrameTime);
    m_FrameTimer.Accumulate(dwFrameTime);

    // TODO: the scene (desktop, herd, lamps, Mavo, physics view, credits, frame-time text), the texture reset
    // and Present, once the device exists.
    return 1;
}

void zmvoEngine::DoShutdown()
{
    zmvoLog::Trace("DoShutdown() -> Shutting down...");
    zmvoLog::Trace("DoShutdown() <- done.");
}
