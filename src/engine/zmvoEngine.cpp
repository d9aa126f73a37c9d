/*
 * Runs the screen saver from its thread's start to its shutdown: one window, one Direct3D device
 * and a loop that draws a frame whenever no message waits. InitialThreadProc calls mainProc, which
 * makes the window, has DoInit build the device and the scene on it, and then alternates between
 * messages and DoFrame. A parent window in the settings turns all of this into a small preview
 * that ignores input. DoInit and mainProc leave at the first failure without tidying up, because
 * DoShutdown follows in either case and tests what exists.
 */
#include "engine/zmvoEngine.h"

#include "actors/zmvoZibHerd.h"
#include "desktop/zmvoDesktop.h"
#include "desktop/zmvoPhysicsIconWrapper.h"
#include "shell/zmvoLog.h"
#include "shell/zmvoScreenMetrics.h"
#include "shell/zmvoSettings.h"

zmvoHolder<zmvoEngine> swEngine(new zmvoEngine);

// DoFrame renews this after the herd, lamps and Mavo have been updated, so during those updates it
// still holds the value from the frame before, and 0.6 in the first.
float m_fElapsedTime = 0.6f;
bool m_bUseSkinningEffect = true;

namespace
{
// Names both the window class and the mutex that keeps a second instance out.
const char kClassName[] = "zibnmavo";
const char kWindowTitle[] = "Zib'n Mavo window";
} // namespace

// The level moves by 0.0016 a frame, so a passage from 0 to 1 takes 625 frames.
zmvoEngine::zmvoEngine()
    : m_fAmbientLevel(1.0f), m_fAmbientStep(0.0016f), m_hWnd(NULL), m_hInstance(NULL), m_bStop(false), m_pD3D(NULL),
      m_pDevice(NULL), m_pFont(NULL), m_pMavo(NULL), m_pZibHerd(NULL), m_pSimulator(NULL), m_pGroundAndWalls()
{
}

zmvoEngine::~zmvoEngine() {}

DWORD WINAPI zmvoEngine::InitialThreadProc(void*)
{
    // One running instance: the mutex is never closed, so it names this process until the process ends.
    CreateMutexA(NULL, FALSE, kClassName);
    // CreateMutexA also succeeds when the mutex exists already; only the last error tells the
    // cases apart, so it must be read before another call can change it.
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

// The result becomes the thread's exit code. m_hInstance must be set before the thread starts,
// since the window class and the window are made with it.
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
    // The parent handle decides the mode. Only the full-screen procedure ends the program on keys,
    // buttons or pointer movement.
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
        // A disabled child gets no mouse or keyboard input, so the preview cannot be clicked or
        // take the focus from its parent.
        dwStyle = WS_CHILD | WS_DISABLED | WS_VISIBLE;
        RECT rcParent;
        if (GetWindowRect(hParent, &rcParent))
        {
            // GetWindowRect answers in screen coordinates, so only the differences are used; the
            // child itself sits at (0, 0) of its parent.
            iWidth = rcParent.right - rcParent.left;
            iHeight = rcParent.bottom - rcParent.top;
        }
        else
        {
            iWidth = static_cast<int>(m_fScreenWidth / 3);
            iHeight = static_cast<int>(m_fScreenHeight / 3);
        }
    }

    m_hWnd =
        CreateWindowExA(0, kClassName, kWindowTitle, dwStyle, 0, 0, iWidth, iHeight, hParent, NULL, m_hInstance, NULL);
    if (m_hWnd == NULL)
        return 1;

    // The window has to exist by now, as DoInit hands it to CreateDevice.
    if (!DoInit())
        return 1;

    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    UpdateWindow(m_hWnd);

    zmvoLog::Trace("zmvoEngine::mainProc() -> Starting message pump, waiting for signal to quit.");
    MSG msg;
    // A zeroed message is not WM_QUIT, so the first test of the loop is well defined.
    memset(&msg, 0, sizeof(msg));
    while (msg.message != WM_QUIT)
    {
        // Waiting messages go first and a frame is drawn only when the queue is empty. The loop
        // ends on WM_QUIT or when DoFrame returns 0.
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
        // Closing goes the long way round: the default handling of WM_CLOSE destroys the window,
        // WM_DESTROY posts the quit message, and the loop in mainProc sees it.
        PostMessageA(hWnd, WM_CLOSE, 0, 0);
        break;
    // Windows can send this message without any movement, for instance when the window appears
    // under the pointer, so positions are compared. The first message only records its position
    // and then compares equal to it.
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
    // Destroying the parent destroys this child too, and that alone ends the preview's loop.
    if (uMessage == WM_DESTROY)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hWnd, uMessage, wParam, lParam);
}

// Returns the behaviour flag for CreateDevice, or 0 when the card is refused. A card without
// hardware vertex processing gets the software flag before its shader versions are looked at.
DWORD zmvoEngine::ChooseVertexProcessing(const D3DCAPS9& caps)
{
    if (caps.VertexProcessingCaps == 0)
        return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // Shader versions keep the major number in bits 8 to 15 and the minor one below, under a fixed
    // prefix: pixel version 1.1 is 0xFFFF0101 and 2.0 is 0xFFFF0200. A plain unsigned comparison
    // therefore puts them in order.
    if (static_cast<DWORD>(caps.PixelShaderVersion) < static_cast<DWORD>(D3DPS_VERSION(1, 1)))
    {
        zmvoLog::Trace("ERROR - DoInit - D3DCaps.PixelShaderVersion < D3DPS_VERSION(1,1)!");
        return 0;
    }
    if (static_cast<DWORD>(caps.VertexShaderVersion) < static_cast<DWORD>(D3DVS_VERSION(2, 0)))
    {
        zmvoLog::Trace("ERROR - DoInit - D3DCaps.VertexShaderVersion < D3DVS_VERSION(2,0)!");
        return 0;
    }
    return D3DCREATE_HARDWARE_VERTEXPROCESSING;
}

// Returns 1 when all is ready and 0 at the first failure, leaving what was made so far to
// DoShutdown. The device comes first because the font, the desktop and the render states need it.
int zmvoEngine::DoInit()
{
    HWND hParent = swSettings->GetParentWindowHandle();

    zmvoLog::Trace("DoInit() -> Calling Direct3DCreate9()...");
    m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (m_pD3D == NULL)
        return 0;

    D3DDISPLAYMODE d3ddm;
    memset(&d3ddm, 0, sizeof(d3ddm));
    if (FAILED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &d3ddm)))
        return 0;
    zmvoLog::Trace("DoInit - d3ddm.RefreshRate = %d", static_cast<int>(d3ddm.RefreshRate));
    zmvoLog::Trace("DoInit() <- Direct3DCreate9() done.");

    D3DCAPS9 d3dCaps;
    memset(&d3dCaps, 0, sizeof(d3dCaps));
    if (FAILED(m_pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &d3dCaps)))
        return 0;
    zmvoLog::Trace("DoInit - MaxVertexShaderConst=%d", static_cast<int>(d3dCaps.MaxVertexShaderConst));
    zmvoLog::Trace("DoInit - VertexShaderVersion=%d - PixelShaderVersion=%d",
                   static_cast<int>(d3dCaps.VertexShaderVersion), static_cast<int>(d3dCaps.PixelShaderVersion));

    const DWORD dwBehavior = ChooseVertexProcessing(d3dCaps);
    if (dwBehavior == 0)
        return 0;

    D3DPRESENT_PARAMETERS d3dpp;
    memset(&d3dpp, 0, sizeof(d3dpp));
    // The back buffer has the full screen's size in the preview too, and Present shrinks the
    // picture to the child window. The scene thus keeps the same proportions in both modes.
    d3dpp.BackBufferWidth = static_cast<UINT>(m_fScreenWidth);
    d3dpp.BackBufferHeight = static_cast<UINT>(m_fScreenHeight);
    d3dpp.BackBufferFormat = d3ddm.Format;
    d3dpp.BackBufferCount = 1;
    d3dpp.MultiSampleType = D3DMULTISAMPLE_NONE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    if (hParent == NULL)
    {
        d3dpp.Windowed = FALSE;
        d3dpp.hDeviceWindow = m_hWnd;
    }
    else
    {
        d3dpp.Windowed = TRUE;
    }
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    d3dpp.FullScreen_RefreshRateInHz = 0;
    d3dpp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

    zmvoLog::Trace("DoInit() -> Calling CreateDevice()...");
    if (FAILED(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd, dwBehavior, &d3dpp, &m_pDevice)))
        return 0;
    zmvoLog::Trace("DoInit() <- CreateDevice() done.");

    HDC hScreenDC = GetDC(NULL);
    // Seven points in pixels: at 96 dots per inch MulDiv gives 9. The minus sign asks for that
    // height of the characters instead of the whole line.
    const int iFontHeight = -MulDiv(7, GetDeviceCaps(hScreenDC, LOGPIXELSY), 72);
    ReleaseDC(NULL, hScreenDC);
    if (FAILED(D3DXCreateFontA(m_pDevice, iFontHeight, 0, 100, 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma", &m_pFont)))
        return 0;

    m_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    D3DXMATRIX matProjection;
    // The view is 1 unit high at distance 1, so at distance d it is d units high. OverviewView
    // puts the eye one screen height up, which makes one world unit one pixel at y = 0: 1920 by
    // 1080 units on a screen of that size.
    D3DXMatrixPerspectiveLH(&matProjection, m_fScreenWidth / m_fScreenHeight, 1.0f, 1.0f, 2000.0f);
    m_pDevice->SetTransform(D3DTS_PROJECTION, &matProjection);

    // The overview until the camera takes over.
    const D3DXMATRIX matView = OverviewView();
    m_pDevice->SetTransform(D3DTS_VIEW, &matView);

    // Every random number of the system is drawn after this seed, once per engine run.
    srand(timeGetTime());

    // The preview always runs the demo, whatever the setting says, so zmvoDesktop::Init takes its
    // demo branch there.
    bool bDemoOn = hParent != NULL ? true : swSettings->GetDemoMode();
    zmvoLog::Trace("swSettings->GetParentWindowHandle() = %d, bDemoOn = %d",
                   static_cast<int>(reinterpret_cast<intptr_t>(hParent)), bDemoOn ? 1 : 0);

    // Software vertex processing draws the floor at the lowest detail that still looks even; the setting keeps
    // its value.
    const int iDesktopDetail = dwBehavior == D3DCREATE_SOFTWARE_VERTEXPROCESSING ? 2 : swSettings->GetDesktopDetail();
    if (!swDesktop->Init(m_pDevice, iDesktopDetail, bDemoOn))
        return 0;

    if (!InitHerd())
        return 0;
    InitLamps();

    zmvoLog::Trace("-> Calling TokamakInit()...");
    // This call reports no result. DoFrame and DoShutdown test m_pSimulator before they use it.
    TokamakInit();
    zmvoLog::Trace("<- TokamakInit() done.");

    if (!InitMavo())
        return 0;
    RegisterVehicles();

    // The credits picture lies in Mavo's archive, which his construction has put into the model cache.
    if (!InitCredits())
        return 0;

    InitCamera();

    zmvoLog::Trace("DoInit() <- Initialization done.");
    return 1;
}

D3DXMATRIX zmvoEngine::OverviewView()
{
    D3DXVECTOR3 vEye(0.0f, m_fScreenHeight, 0.0f);
    D3DXVECTOR3 vTarget(0.0f, 0.0f, 0.0f);
    // The eye looks straight down the y axis, so up cannot be y as usual; z is taken, which puts
    // larger z nearer the top of the screen.
    D3DXVECTOR3 vUp(0.0f, 0.0f, 1.0f);
    D3DXMATRIX matView;
    D3DXMatrixLookAtLH(&matView, &vEye, &vTarget, &vUp);
    return matView;
}

// Brings any setting into 0 to 7: -3 gives 0 and 12 gives 7.
int zmvoEngine::ClampLightsNumber(int iLightsNumber)
{
    if (iLightsNumber < 0)
        return 0;
    return iLightsNumber > 7 ? 7 : iLightsNumber;
}

// Returns the ambient light of this frame as opaque grey. The level swings between iAmbient
// percent and full, and runs on past both ends while the shown value stays clamped, which makes
// the pauses. With iAlternate = 4 it climbs from 1 to 3 before turning, about 1250 frames at full
// light, and sinks to -2 before it turns at the dark end. A negative iAlternate stops the swing
// and shows iAmbient steadily.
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
            // In floats, so that no "Alternate" a user writes into the file can overflow the subtraction.
            if (m_fAmbientLevel > (10.0f - static_cast<float>(iAlternate)) * 0.5f)
            {
                m_fAmbientStep = -m_fAmbientStep;
                // Back to the visible end as the direction turns, so that the fading starts at
                // once and the overshoot is not travelled a second time.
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
    // Wide enough for any "Ambient" in the file: only the low 8 bits are used, but the conversion must be defined.
    const long long v = static_cast<long long>(fShown * 255);
    const DWORD b = static_cast<DWORD>(v & 0xFF);
    // The same byte goes into red, green and blue: a level of 0.5 gives 127, or 0xFF7F7F7F.
    return 0xFF000000u + b * 0x10000u + b * 0x100u + b;
}

// Returns 0 only when m_bStop is set, which ends the loop in mainProc. Everything moves first and
// is drawn afterwards, so the picture shows the state after this frame's physics step.
int zmvoEngine::DoFrame()
{
    if (m_bStop)
        return 0;

    // Taken before the sleep below, so the time slept falls into the interval measured by the next
    // frame.
    const DWORD dwNow = timeGetTime();
    const DWORD dwFrameTime = m_FrameTimer.Tick(dwNow);
    if (m_pZibHerd != NULL)
        m_pZibHerd->m_bPlainDraw = !m_bUseSkinningEffect;

    const DWORD dwSleep = zmvoFrameTimer::BoundedSleep(swSettings->GetSleep());
    if (dwSleep != 0)
        Sleep(dwSleep);

    m_pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // The material zmvoDesktop::Render sets for icons and titles reflects ambient light in full,
    // so this grey is their brightness, apart from the emissive part.
    m_pDevice->SetRenderState(D3DRS_AMBIENT, AdvanceAmbient(swSettings->GetAlternate(), swSettings->GetAmbient()));

    const float fTime = static_cast<float>(dwNow);
    UpdateHerd(fTime);
    UpdateLamps(fTime);
    UpdateMavo(fTime);

    // A fixed step of simulated time per frame, whatever the frame took.
    if (m_pSimulator != NULL)
        m_pSimulator->Advance(0.033f, 1, NULL);

    UpdateCamera();

    m_fElapsedTime = zmvoFrameTimer::ElapsedTimeFor(dwFrameTime);
    // Runs after the physics step and before the drawing, so an icon found too low is already
    // missing from this frame's picture.
    swPhysicsIconWrapper->cleanupFallenIcons();
    m_FrameTimer.Accumulate(dwFrameTime);

    // When the scene cannot begin, only the drawing and the credits are left out; movement and
    // physics have already gone on.
    if (SUCCEEDED(m_pDevice->BeginScene()))
    {
        swDesktop->Render(swSettings->GetDisplayPhysics(), swSettings->GetEmissive());
        RenderHerd();
        RenderLamps();
        RenderMavo();
        if (swSettings->GetDisplayPhysics())
            RenderPhysicsDebug();
        UpdateCredits(dwFrameTime);
        if (swSettings->GetFPS())
        {
            char szText[64];
            wsprintfA(szText, "Refresh rate = %d ms", static_cast<int>(m_FrameTimer.GetFrameTimeOnShow()));
            // The rectangle has no area and serves only as the starting point (6, 12); DT_NOCLIP
            // lets the text run beyond it.
            RECT rcText = {6, 12, 6, 12};
            m_pFont->DrawTextA(NULL, szText, -1, &rcText, DT_NOCLIP, 0xFFFFFFFF);
        }
        m_pDevice->EndScene();
    }
    // The device holds a reference to a texture while it is bound, so the last one drawn is let go
    // here.
    m_pDevice->SetTexture(0, NULL);
    m_pDevice->Present(NULL, NULL, NULL, NULL);
    return 1;
}

// Also serves after a DoInit that stopped halfway, hence the tests for NULL. What was made from
// the device goes before the device, and the device before the Direct3D object.
void zmvoEngine::DoShutdown()
{
    zmvoLog::Trace("DoShutdown() -> Shutting down...");
    ShutdownHerd();
    // The fixed bodies go now; the simulator, with the icon and title bodies, goes with the icon wrapper at exit.
    if (m_pSimulator != NULL)
    {
        for (neAnimatedBody*& pBody : m_pGroundAndWalls)
        {
            m_pSimulator->FreeAnimatedBody(pBody);
            pBody = NULL;
        }
        m_pSimulator = NULL;
    }
    ShutdownLamps();
    if (m_pFont != NULL)
    {
        m_pFont->Release();
        m_pFont = NULL;
    }
    if (m_pDevice != NULL)
    {
        m_pDevice->Release();
        m_pDevice = NULL;
    }
    if (m_pD3D != NULL)
    {
        m_pD3D->Release();
        m_pD3D = NULL;
    }
    zmvoLog::Trace("DoShutdown() <- done.");
}
