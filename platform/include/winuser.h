// Windows, messages, input, dialogs, message boxes, icons and text drawing.
#pragma once

#include "windef.h"

#include <cstdarg>

// Declares the window side of Win32 with C linkage. A program registers a class with its window
// procedure, creates a window of that class, then loops: GetMessageA or PeekMessageA takes a
// message, TranslateMessage derives characters from keys, and DispatchMessageA calls the
// procedure, which leaves what it does not handle to DefWindowProcA. PostQuitMessage ends the loop
// by way of WM_QUIT. Modal dialogs and message boxes run a loop of their own and return the user's
// choice. Icons, text drawing, system parameters and window search complete the set.
extern "C"
{

// --- formatting and system metrics
// Windows' own conversions (no floating point); at most 1024 bytes written, the zero included.
int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
// Takes no buffer size, so the caller's buffer must have room for the whole result up to the
// 1024-byte limit.
int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXICON   11
#define SM_CYICON   12

int WINAPI GetSystemMetrics(int nIndex);

// --- windows, classes, messages and input
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagWNDCLASSEXA
{
    // Set to sizeof(WNDCLASSEXA) before registering; the size tells which version of the structure
    // is passed.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA, *PWNDCLASSEXA, *LPWNDCLASSEXA;

// Reaches the window procedure through lParam of WM_NCCREATE and WM_CREATE. lpCreateParams is the
// last argument of CreateWindowExA, the usual way to hand an object to its window.
typedef struct tagCREATESTRUCTA
{
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // The size and position run cy, cx, y, x, the reverse of the CreateWindowExA arguments, so a
    // positional initialiser is easy to get wrong.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;

typedef struct tagMSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

// clang-format off
#define CS_VREDRAW          0x0001
#define CS_HREDRAW          0x0002
#define CS_OWNDC            0x0020
#define CS_CLASSDC          0x0040

// Zero, so it cannot be tested with &; a window is overlapped when neither WS_POPUP nor WS_CHILD
// is set.
#define WS_OVERLAPPED       0x00000000L
#define WS_POPUP            0x80000000L
#define WS_CHILD            0x40000000L
#define WS_VISIBLE          0x10000000L
#define WS_DISABLED         0x08000000L
#define WS_CLIPSIBLINGS     0x04000000L
#define WS_CLIPCHILDREN     0x02000000L
// Both WS_BORDER and WS_DLGFRAME: 0x00800000 | 0x00400000. Compare the masked style with the whole
// value, since a bare border alone already makes the & nonzero.
#define WS_CAPTION          0x00C00000L
#define WS_BORDER           0x00800000L
#define WS_DLGFRAME         0x00400000L
#define WS_VSCROLL          0x00200000L
#define WS_HSCROLL          0x00100000L
#define WS_SYSMENU          0x00080000L
#define WS_GROUP            0x00020000L
#define WS_TABSTOP          0x00010000L
#define WS_EX_TOOLWINDOW    0x00000080L

#define CW_USEDEFAULT       ((int)0x80000000)

#define SW_HIDE             0
#define SW_SHOWNORMAL       1
#define SW_NORMAL           1
#define SW_SHOW             5

#define WM_NULL             0x0000
#define WM_CREATE           0x0001
#define WM_DESTROY          0x0002
#define WM_MOVE             0x0003
#define WM_SIZE             0x0005
#define WM_ENABLE           0x000A
#define WM_SETTEXT          0x000C
#define WM_GETTEXT          0x000D
#define WM_GETTEXTLENGTH    0x000E
#define WM_PAINT            0x000F
#define WM_CLOSE            0x0010
// Never reaches a window procedure: it makes GetMessageA return 0, and a PeekMessageA loop has to
// look for it itself.
#define WM_QUIT             0x0012
#define WM_ERASEBKGND       0x0014
#define WM_SETCURSOR        0x0020
// Sent before WM_CREATE; answering FALSE here makes CreateWindowExA fail.
#define WM_NCCREATE         0x0081
#define WM_NCDESTROY        0x0082
#define WM_NCHITTEST        0x0084
#define WM_NCLBUTTONDOWN    0x00A1
#define WM_KEYDOWN          0x0100
#define WM_KEYUP            0x0101
#define WM_CHAR             0x0102
#define WM_INITDIALOG       0x0110
#define WM_COMMAND          0x0111
#define WM_SYSCOMMAND       0x0112
#define WM_HSCROLL          0x0114
#define WM_MOUSEMOVE        0x0200
#define WM_LBUTTONDOWN      0x0201
#define WM_LBUTTONUP        0x0202
#define WM_RBUTTONDOWN      0x0204
#define WM_RBUTTONUP        0x0205
#define WM_MBUTTONDOWN      0x0207
#define WM_MBUTTONUP        0x0208
// The high word of wParam is a signed distance in multiples of 120, so HIWORD must be cast to
// SHORT: 0xFF88 is -120, one notch back. The position in lParam is in screen coordinates, unlike
// that of the button messages.
#define WM_MOUSEWHEEL       0x020A
// Numbers from here on are free for a window class's private messages.
#define WM_USER             0x0400

// The system uses the low four bits of wParam in WM_SYSCOMMAND, so mask before comparing: 0xF012 &
// 0xFFF0 is 0xF010.
#define SC_MOVE             0xF010
#define SC_CLOSE            0xF060

#define HTCLIENT            1
// Answering this to WM_NCHITTEST over the client area lets the user drag the window there as if by
// its title bar.
#define HTCAPTION           2

#define MK_LBUTTON          0x0001
#define MK_RBUTTON          0x0002
#define MK_SHIFT            0x0004
#define MK_CONTROL          0x0008
#define MK_MBUTTON          0x0010

#define PM_NOREMOVE         0x0000
#define PM_REMOVE           0x0001

#define VK_LBUTTON          0x01
#define VK_RBUTTON          0x02
#define VK_CANCEL           0x03
#define VK_MBUTTON          0x04
#define VK_BACK             0x08
#define VK_TAB              0x09
#define VK_RETURN           0x0D
#define VK_SHIFT            0x10
#define VK_CONTROL          0x11
#define VK_MENU             0x12
#define VK_PAUSE            0x13
#define VK_CAPITAL          0x14
#define VK_ESCAPE           0x1B
#define VK_SPACE            0x20
#define VK_PRIOR            0x21
#define VK_NEXT             0x22
#define VK_END              0x23
#define VK_HOME             0x24
#define VK_LEFT             0x25
#define VK_UP               0x26
#define VK_RIGHT            0x27
#define VK_DOWN             0x28
#define VK_INSERT           0x2D
#define VK_DELETE           0x2E
// Digits and letters have no names: their codes are the ASCII ones, 0x30 to 0x39 and 0x41 to 0x5A,
// which end just before this key.
#define VK_LWIN             0x5B
#define VK_RWIN             0x5C
// The other keypad digits follow in order: digit n is VK_NUMPAD0 + n, up to 0x69 for 9.
#define VK_NUMPAD0          0x60
#define VK_MULTIPLY         0x6A
#define VK_ADD              0x6B
#define VK_SUBTRACT         0x6D
#define VK_DECIMAL          0x6E
#define VK_DIVIDE           0x6F
// Function key n is VK_F1 + n - 1, so F12 is 0x7B.
#define VK_F1               0x70
#define VK_NUMLOCK          0x90
#define VK_SCROLL           0x91
#define VK_OEM_1            0xBA
#define VK_OEM_PLUS         0xBB
#define VK_OEM_COMMA        0xBC
#define VK_OEM_MINUS        0xBD
#define VK_OEM_PERIOD       0xBE
#define VK_OEM_2            0xBF
#define VK_OEM_3            0xC0
#define VK_OEM_4            0xDB
#define VK_OEM_5            0xDC
#define VK_OEM_6            0xDD
#define VK_OEM_7            0xDE

#define IDC_ARROW           MAKEINTRESOURCEA(32512)
// clang-format on

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpwcx);
BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
// WM_NCCREATE and WM_CREATE arrive before this returns, so the window procedure cannot yet rely on
// a variable that receives the result.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
BOOL WINAPI DestroyWindow(HWND hWnd);
BOOL WINAPI IsWindow(HWND hWnd);
// Returns whether the window was visible before, not whether the call worked.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL WINAPI UpdateWindow(HWND hWnd);
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
// Client coordinates: left and top are 0, and right and bottom are the size. GetWindowRect answers
// in screen coordinates and includes the frame.
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL WINAPI IsWindowVisible(HWND hWnd);
// Returns nonzero when the window was disabled before the call, which is not a success flag.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
BOOL WINAPI IsWindowEnabled(HWND hWnd);
BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString);
// nMaxCount includes the terminating zero; longer text is cut.
int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);

// Does not wait: FALSE means no message matched. With PM_NOREMOVE the same message is found again
// next time.
BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Waits for a message and has three outcomes despite BOOL: nonzero, 0 for WM_QUIT, and -1 for an
// error, so a loop should test for > 0.
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// Posts WM_CHAR for key presses that yield a character, and leaves the message itself unchanged
// for DispatchMessageA.
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
// Only queues the message and returns, so anything lParam points to must still exist when it is
// handled.
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
// Moves a counter and returns its new value; the cursor shows while it is 0 or more, so hides and
// shows must balance.
int WINAPI ShowCursor(BOOL bShow);
HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);

HDC WINAPI GetDC(HWND hWnd);
// Pairs with GetDC; a DC from CreateCompatibleDC goes to DeleteDC instead.
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);

// --- dialogs and controls
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// clang-format off
#define DS_SETFONT          0x0040L
#define DS_MODALFRAME       0x0080L
#define DS_CENTER           0x0800L

#define BS_PUSHBUTTON       0x00000000L
#define BS_DEFPUSHBUTTON    0x00000001L
#define BS_CHECKBOX         0x00000002L
#define BS_AUTOCHECKBOX     0x00000003L
#define BS_GROUPBOX         0x00000007L
// Button types are numbers, not flags: BS_AUTOCHECKBOX is 3 and contains the bits of types 1 and
// 2, so compare (style & BS_TYPEMASK) with the type.
#define BS_TYPEMASK         0x0000000FL

#define ES_LEFT             0x0000L
#define ES_MULTILINE        0x0004L
#define ES_AUTOVSCROLL      0x0040L
#define ES_AUTOHSCROLL      0x0080L
#define ES_READONLY         0x0800L

#define SS_LEFT             0x00000000L
#define SS_CENTER           0x00000001L
#define SS_RIGHT            0x00000002L
#define SS_NOPREFIX         0x00000080L

// Arrives in the high word of wParam with WM_COMMAND, the control's id being in the low word.
#define BN_CLICKED          0

#define BM_GETCHECK         0x00F0
#define BM_SETCHECK         0x00F1
#define BST_UNCHECKED       0x0000
#define BST_CHECKED         0x0001

#define IDC_STATIC          (-1)
// clang-format on

// Modal: returns the value given to EndDialog (0 when the loop met WM_QUIT, which it posts again), or -1 when the
// template is missing or no display can be opened.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam);
// The dialog goes away only after the dialog procedure returns, so code behind this call still
// runs with a valid window.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
int WINAPI GetDlgCtrlID(HWND hWnd);
LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);

// --- message boxes

#define MB_OK               0x00000000u
#define MB_OKCANCEL         0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL      0x00000003u
#define MB_YESNO            0x00000004u
#define MB_RETRYCANCEL      0x00000005u
// The button set is one number in the low four bits: MB_YESNOCANCEL, 3, is not MB_OKCANCEL
// combined with MB_ABORTRETRYIGNORE.
#define MB_TYPEMASK         0x0000000Fu
#define MB_ICONHAND         0x00000010u
#define MB_ICONERROR        MB_ICONHAND
#define MB_ICONSTOP         MB_ICONHAND
#define MB_ICONQUESTION     0x00000020u
#define MB_ICONEXCLAMATION  0x00000030u
#define MB_ICONWARNING      MB_ICONEXCLAMATION
#define MB_ICONASTERISK     0x00000040u
#define MB_ICONINFORMATION  MB_ICONASTERISK
// Icons are numbers as well: MB_ICONEXCLAMATION, 0x30, has the bits of both 0x10 and 0x20, so mask
// first and then compare.
#define MB_ICONMASK         0x000000F0u
#define MB_SYSTEMMODAL      0x00001000u
#define MB_TASKMODAL        0x00002000u
#define MB_SETFOREGROUND    0x00010000u
#define MB_TOPMOST          0x00040000u

#ifndef IDOK
#define IDOK     1
#define IDCANCEL 2
#define IDABORT  3
#define IDRETRY  4
#define IDIGNORE 5
#define IDYES    6
#define IDNO     7
#endif

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

// --- icons, text drawing, system parameters and window search

#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

typedef struct _ICONINFO
{
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
BOOL WINAPI DestroyIcon(HICON hIcon);
// The caller owns the two bitmaps it receives and must free them with DeleteObject; they are
// separate from the icon.
BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo);

// clang-format off
#define DT_TOP              0x00000000
#define DT_LEFT             0x00000000
#define DT_CENTER           0x00000001
#define DT_RIGHT            0x00000002
// Like DT_BOTTOM, takes effect only together with DT_SINGLELINE.
#define DT_VCENTER          0x00000004
#define DT_BOTTOM           0x00000008
#define DT_WORDBREAK        0x00000010
#define DT_SINGLELINE       0x00000020
#define DT_EXPANDTABS       0x00000040
#define DT_NOCLIP           0x00000100
#define DT_EXTERNALLEADING  0x00000200
// Measures instead of drawing: the rectangle is changed to fit the text, within its given width
// when DT_WORDBREAK is set.
#define DT_CALCRECT         0x00000400
#define DT_NOPREFIX         0x00000800
#define DT_END_ELLIPSIS     0x00008000
// Lets the ellipsis flags write the shortened text back into the caller's buffer although the
// parameter is const, so a literal must not be passed with it.
#define DT_MODIFYSTRING     0x00010000
#define DT_WORD_ELLIPSIS    0x00040000

#define SPI_GETICONTITLELOGFONT 0x001F
// clang-format on

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
// Also declared with the messages; the declarations are identical.
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
}
