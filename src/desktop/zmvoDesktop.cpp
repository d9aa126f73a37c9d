// The desktop object: capture of the shell's list view, the icon, wallpaper and colour sources, and the drawing
// of icons and titles into their atlas cells.
#include "desktop/zmvoDesktop.h"

#include "shell/zmvoLog.h"
#include "shell/zmvoScreenMetrics.h"

#include <cstdlib>
#include <cstring>

// Turns the shell's desktop into records for drawing: one DesktopItem per icon, the background
// colour and the wallpaper's settings. The constructor reads colour and wallpaper from the
// registry by itself; the items wait for later calls, whose order matters. GetDesktopItems fills
// m_vItems with titles and places but no icons, then ListSpecialIcons and ListDesktopDirectories
// look the items up by title through SetItemFilenameAndIcon, and RemoveItemsWithoutIcon drops
// those still without an icon. DemoElementsOnDesktop gives all items one stock icon instead. The
// registry values pass through GetDesktopIconDirectory, which works on 256-byte buffers.
zmvoHolder<zmvoDesktop> swDesktop(new zmvoDesktop);

namespace
{

// Ties the registry key of a shell object's default icon to the desktop item that shows the
// object.
struct SpecialIcon
{
    HKEY hRoot;
    const char* szKey;
    // Compared letter for letter with the item's title, so an item that was renamed, or is titled
    // in another language, gets no icon from this table.
    const char* szTitle;
};

// The shell objects whose icons come from their registered default icons, in the order they are handled.
const SpecialIcon kSpecialIcons[] = {
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\DefaultIcon",
     "My Computer"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{208D2C60-3AEA-1069-A2D7-08002B30309D}\\DefaultIcon",
     "My Network Places"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\DefaultIcon",
     "Recycle Bin"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{450D8FBA-AD25-11D0-98A8-0800361B1103}\\DefaultIcon",
     "My Documents"},
    {HKEY_CLASSES_ROOT, "CLSID\\{00020D75-0000-0000-C000-000000000046}\\DefaultIcon", "Microsoft Outlook"},
    {HKEY_CLASSES_ROOT, "CLSID\\{25336920-03F9-11CF-8FD0-00AA00686F13}\\DefaultIcon", "Internet Explorer"},
};

// Read under two roots: the current user's for "Desktop" and the machine's for "Common Desktop".
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A decimal number as the desktop's values hold them: leading blanks, an optional sign, digits up to the first
// other character; no digits give 0. Numbers beyond 32 bits saturate instead of overflowing.
int ReadDecimal(const char* szText)
{
    // "12px" gives 12 and "-5" gives -5. Where long has 32 bits, strtol already stops at the same
    // two limits and the tests below change nothing; they matter where long is wider.
    long lValue = std::strtol(szText, nullptr, 10);
    if (lValue > 2147483647L)
        return 2147483647;
    if (lValue < -2147483647L - 1)
        return -2147483647 - 1;
    return static_cast<int>(lValue);
}

// A handle's low 32 bits, for the %d of a trace line only. The step through intptr_t is needed
// because a pointer cannot be cast straight to a narrower int.
int HandleValue(HANDLE hHandle)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(hHandle));
}

} // namespace

// Puts defaults into the fields before the two registry reads at the end, because those reads
// return early on a missing value and leave what they did not reach as it was.
zmvoDesktop::zmvoDesktop()
    : m_pDevice(nullptr), m_pIconTexture(nullptr), m_pTitleTexture(nullptr), m_pWallpaperTexture(nullptr),
      m_pQuadBuffer(nullptr), m_pFloorBuffer(nullptr), m_iFloorVertexCount(0), m_fFloorWidth(0.0f),
      m_fFloorHeight(0.0f), m_fCursorU(0.0f), m_fCursorV(0.0f), NbCol(0), m_iTitleCellWidth(0), m_iTitleCellHeight(0),
      m_dwBackgroundColor(0), m_iIconCell(0), m_iTitleCell(0)
{
    std::memset(&m_mtrlFloor, 0, sizeof(m_mtrlFloor));
    m_mtrlFloor.Ambient.r = m_mtrlFloor.Ambient.g = m_mtrlFloor.Ambient.b = m_mtrlFloor.Ambient.a = 1.0f;
    for (float& f : m_fTransparentColor)
        f = 0.0f;
    std::memset(&m_wpWallPaperInfo, 0, sizeof(m_wpWallPaperInfo));
    // The screen metrics of WinMain do not exist yet: the desktop object is built before it runs.
    m_wpWallPaperInfo.width = GetSystemMetrics(SM_CXSCREEN);
    m_wpWallPaperInfo.height = GetSystemMetrics(SM_CYSCREEN);
    // Stays 1 when the "Wallpaper" value cannot be read, so a failed read counts as a desktop
    // without a picture.
    m_wpWallPaperInfo.noBitmap = 1;
    GetDesktopBackgroundColor(m_dwBackgroundColor);
    GetDesktopWallpaper(m_wpWallPaperInfo);
}

// Gives up the textures and buffers, then the icons, then the log. The icon loop may still trace,
// so it has to run before the log is deleted.
zmvoDesktop::~zmvoDesktop()
{
    if (m_pIconTexture != nullptr)
    {
        m_pIconTexture->Release();
        m_pIconTexture = nullptr;
    }
    if (m_pTitleTexture != nullptr)
    {
        m_pTitleTexture->Release();
        m_pTitleTexture = nullptr;
    }
    if (m_pWallpaperTexture != nullptr)
    {
        m_pWallpaperTexture->Release();
        m_pWallpaperTexture = nullptr;
    }
    if (m_pQuadBuffer != nullptr)
    {
        m_pQuadBuffer->Release();
        m_pQuadBuffer = nullptr;
    }
    if (m_pFloorBuffer != nullptr)
    {
        m_pFloorBuffer->Release();
        m_pFloorBuffer = nullptr;
    }
    // Only items whose icon information could not be read still hold an icon.
    for (DesktopItem& item : m_vItems)
    {
        if (item.icon != nullptr)
        {
            if (!DestroyIcon(item.icon))
                zmvoLog::Trace("~zmvoDesktop() - could not find icon info for %s !", item.title);
            item.icon = nullptr;
        }
    }
    // The program's log object goes here, at exit, after everything that could still trace.
    if (swLog != nullptr)
    {
        zmvoLog* pLog = swLog;
        // Cleared before the delete, so that code reading swLog while the log is being destroyed
        // finds null and not a dying object.
        swLog = nullptr;
        delete pLog;
    }
}

// Appends one record for each icon of the shell's list view to m_vItems, without emptying the list
// first. Returns 0 only when the list view is not found; 1 does not promise items, since a process
// that cannot be opened or a failed allocation is traced and returns 1 too.
int zmvoDesktop::GetDesktopItems()
{
    // The list view sits two levels below the "Progman" window; a missing level gives null, which
    // the next line passes on instead of searching from the desktop root.
    HWND hDesktop = FindWindowA("Progman", nullptr);
    HWND hView = hDesktop != nullptr ? FindWindowExA(hDesktop, nullptr, "SHELLDLL_DefView", nullptr) : nullptr;
    HWND hListView = hView != nullptr ? FindWindowExA(hView, nullptr, "SysListView32", nullptr) : nullptr;
    if (hListView == nullptr)
        return 0;

    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hListView, &dwProcessId);
    // The rights cover what follows: VM_OPERATION to allocate and free, VM_WRITE to fill in the
    // requests, VM_READ to fetch the answers.
    HANDLE hProcess = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_WRITE | PROCESS_VM_READ | PROCESS_VM_OPERATION,
                                  FALSE, dwProcessId);
    if (hProcess == nullptr)
    {
        zmvoLog::Trace("ERROR - GetDesktopItems - could not open the explorer process (error %u)", GetLastError());
        return 1;
    }

    // The list view writes through the pointers it is given, so they must point into its own process.
    void* pRemoteItem = VirtualAllocEx(hProcess, nullptr, sizeof(LVITEMA), MEM_COMMIT, PAGE_READWRITE);
    void* pRemoteText = VirtualAllocEx(hProcess, nullptr, 512, MEM_COMMIT, PAGE_READWRITE);
    void* pRemotePoint = VirtualAllocEx(hProcess, nullptr, sizeof(POINT), MEM_COMMIT, PAGE_READWRITE);
    void* pRemoteRect = VirtualAllocEx(hProcess, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);

    if (pRemoteItem != nullptr && pRemoteText != nullptr && pRemotePoint != nullptr && pRemoteRect != nullptr)
    {
        const float fW = m_fScreenWidth, fH = m_fScreenHeight, fS = static_cast<float>(m_iIconResolution);
        int iCount = static_cast<int>(SendMessageA(hListView, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < iCount; i++)
        {
            LVITEMA lvItem;
            std::memset(&lvItem, 0, sizeof(lvItem));
            lvItem.iSubItem = 0;
            // An address in the other process: it is only stored here and must not be read through
            // on this side. The text comes back through ReadProcessMemory.
            lvItem.pszText = static_cast<LPSTR>(pRemoteText);
            lvItem.cchTextMax = 512;
            char szText[512];
            // Zeroed for each item, so a read that fails gives an empty title and not the one of
            // the item before.
            std::memset(szText, 0, sizeof(szText));
            WriteProcessMemory(hProcess, pRemoteItem, &lvItem, sizeof(lvItem), nullptr);
            // SendMessageA returns only after the list view has handled the message, so the answer
            // is in the remote buffer by the next line and one set of buffers serves all items.
            SendMessageA(hListView, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(pRemoteItem));
            ReadProcessMemory(hProcess, pRemoteText, szText, sizeof(szText), nullptr);
            szText[sizeof(szText) - 1] = '\0';

            POINT pt = {0, 0};
            WriteProcessMemory(hProcess, pRemotePoint, &pt, sizeof(pt), nullptr);
            SendMessageA(hListView, LVM_GETITEMPOSITION, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(pRemotePoint));
            ReadProcessMemory(hProcess, pRemotePoint, &pt, sizeof(pt), nullptr);

            // The message takes its request in the rectangle's left field: LVIR_BOUNDS asks for
            // icon and title together. The answer then overwrites it.
            RECT rc = {LVIR_BOUNDS, 0, 0, 0};
            WriteProcessMemory(hProcess, pRemoteRect, &rc, sizeof(rc), nullptr);
            SendMessageA(hListView, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(pRemoteRect));
            ReadProcessMemory(hProcess, pRemoteRect, &rc, sizeof(rc), nullptr);

            DesktopItem item;
            // The zeros also leave the icon null, which is how RemoveItemsWithoutIcon later knows
            // an item that no source matched.
            std::memset(&item, 0, sizeof(item));
            // A longer title is cut to the record's size; the rest of the record is already zero.
            const size_t uTitleLength = strnlen(szText, sizeof(item.title) - 1);
            std::memcpy(item.title, szText, uTitleLength);
            // Moves the icon's top left corner to its centre and the origin to the screen's
            // centre, with z pointing up. With a 1024 by 768 screen and an icon size of 32, a
            // corner at (20, 10) gives x = 20 - 496 = -476 and z = 368 - 10 = 358.
            item.x = static_cast<float>(pt.x) - (fW - fS) * 0.5f;
            item.z = (fH - fS) * 0.5f - static_cast<float>(pt.y);
            item.rect = rc;
            m_vItems.push_back(item);
        }
    }
    else
        zmvoLog::Trace("ERROR - GetDesktopItems - could not allocate the exchange buffers (error %u)", GetLastError());

    // Frees whichever buffers were had, also after a partial failure. MEM_RELEASE demands a size
    // of 0 and gives back the whole allocation.
    for (void* pBuffer : {pRemoteItem, pRemoteText, pRemotePoint, pRemoteRect})
        if (pBuffer != nullptr)
            VirtualFreeEx(hProcess, pBuffer, 0, MEM_RELEASE);
    CloseHandle(hProcess);
    return 1;
}

// Reads one text value from the registry into szOut, which must have room for 256 bytes. szOut
// must hold a terminated string on entry too, since the first line traces it; that is why callers
// empty their buffer before each call. An empty szValue reads the key's default value. On failure
// szOut may already have been written, so only S_OK makes its content usable.
HRESULT zmvoDesktop::GetDesktopIconDirectory(HKEY hRoot, const char* szKey, const char* szValue, char* szOut)
{
    zmvoLog::Trace("Calling GetDesktopIconDirectory(%s,%s,%s)", szKey, szValue, szOut);
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, szKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return E_FAIL;
    DWORD dwType = 0, dwSize = 0;
    // Asks for type and size only, to learn whether the value exists.
    LONG lResult = RegQueryValueExA(hKey, szValue, nullptr, &dwType, nullptr, &dwSize);
    // Capacity on the way in, bytes read on the way out. A value longer than 256 bytes makes the
    // query fail and ends in E_FAIL, not in a shortened text.
    DWORD dwRead = 256;
    if (lResult == ERROR_SUCCESS)
        lResult = RegQueryValueExA(hKey, szValue, nullptr, &dwType, reinterpret_cast<LPBYTE>(szOut), &dwRead);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS || dwRead > 256)
        return E_FAIL;
    // The text ends after the value's last byte; a value that fills all 256 bytes without its own zero is cut.
    szOut[dwRead < 256 ? dwRead : 255] = '\0';
    // Checked after the read, so a number or binary value is refused even though its bytes are
    // already in szOut.
    if (dwType != REG_SZ && dwType != REG_EXPAND_SZ)
        return E_FAIL;
    zmvoLog::Trace("GetDesktopIconDirectory() done.");
    return S_OK;
}

// Leaves the colour twice: as floats on a 0 to 255 scale in m_fTransparentColor and packed as
// opaque ARGB in dwColor. Without the registry value dwColor is 0, the floats keep their old
// content and the result is 0.
int zmvoDesktop::GetDesktopBackgroundColor(D3DCOLOR& dwColor)
{
    dwColor = 0;
    char szText[256] = "";
    if (FAILED(GetDesktopIconDirectory(HKEY_CURRENT_USER, "Control Panel\\Colors", "Background", szText)))
        return 0;
    // Three decimal numbers separated by runs of blanks; a missing one counts 0, further ones are ignored.
    const char* pCursor = szText;
    for (int iComponent = 0; iComponent < 3; iComponent++)
    {
        while (*pCursor == ' ')
            pCursor++;
        // The cursor stands on the number's first character or on the end of the text; at the end
        // it stays put, so "58 110" gives 58, 110 and 0.
        m_fTransparentColor[iComponent] = *pCursor != '\0' ? static_cast<float>(ReadDecimal(pCursor)) : 0.0f;
        while (*pCursor != '\0' && *pCursor != ' ')
            pCursor++;
    }
    m_fTransparentColor[3] = 255.0f;
    int iRed = static_cast<int>(m_fTransparentColor[0]);
    int iGreen = static_cast<int>(m_fTransparentColor[1]);
    int iBlue = static_cast<int>(m_fTransparentColor[2]);
    zmvoLog::Trace("GetDesktopBackgroundColor(r,g,b)=%d,%d,%d", iRed, iGreen, iBlue);
    // Only the low eight bits of each component go in, so none can spill into its neighbour: 58,
    // 110, 165 gives 0xFF3A6EA5.
    dwColor = 0xFF000000u | static_cast<DWORD>(iRed & 0xFF) << 16 | static_cast<DWORD>(iGreen & 0xFF) << 8 |
              static_cast<DWORD>(iBlue & 0xFF);
    return 1;
}

// Fills wpInfo step by step and returns 0 at the first value or file it cannot read, keeping what
// was written so far. The caller must therefore hand in a record with usable defaults, above all a
// size, as the constructor does.
int zmvoDesktop::GetDesktopWallpaper(WallPaperInfo& wpInfo)
{
    zmvoLog::Trace("Calling GetDesktopWallpaper()");
    char szText[256] = "";
    if (FAILED(GetDesktopIconDirectory(HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper", szText)))
        return 0;
    std::strncpy(wpInfo.strBitmap, szText, sizeof(wpInfo.strBitmap) - 1);
    // strncpy writes no terminator when the text fills the space it is given.
    wpInfo.strBitmap[sizeof(wpInfo.strBitmap) - 1] = '\0';
    zmvoLog::Trace("GetDesktopWallpaper = %s", wpInfo.strBitmap);
    wpInfo.noBitmap = 0;
    if (wpInfo.strBitmap[0] == '\0')
    {
        zmvoLog::Trace("Desktop has no background image !");
        wpInfo.noBitmap = 1;
    }

    szText[0] = '\0';
    if (FAILED(GetDesktopIconDirectory(HKEY_CURRENT_USER, "Control Panel\\Desktop", "TileWallpaper", szText)))
        return 0;
    wpInfo.tiled = ReadDecimal(szText) > 0 ? 1 : 0;
    zmvoLog::Trace("GetDesktopWallpaper - Tiled = %d", wpInfo.tiled);

    szText[0] = '\0';
    if (FAILED(GetDesktopIconDirectory(HKEY_CURRENT_USER, "Control Panel\\Desktop", "WallpaperStyle", szText)))
        return 0;
    zmvoLog::Trace("GetDesktopWallpaper - cStyle = %s", szText);
    wpInfo.style = static_cast<unsigned short>(ReadDecimal(szText));

    // A stretched picture covers the screen, so its own size does not matter and the file is not
    // opened.
    if (wpInfo.style != 0)
    {
        wpInfo.width = GetSystemMetrics(SM_CXSCREEN);
        wpInfo.height = GetSystemMetrics(SM_CYSCREEN);
    }
    else if (wpInfo.noBitmap == 0)
    {
        HANDLE hFile =
            CreateFileA(wpInfo.strBitmap, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE)
            return 0;
        // The 14 bytes of a bitmap's file header. Reading them first leaves the file position at
        // byte 14, where the BITMAPINFOHEADER starts.
        unsigned char fileHeader[14];
        std::memset(fileHeader, 0, sizeof(fileHeader));
        DWORD dwHeaderRead = 0;
        ReadFile(hFile, fileHeader, sizeof(fileHeader), &dwHeaderRead, nullptr);
        BITMAPINFOHEADER bih;
        std::memset(&bih, 0, sizeof(bih));
        DWORD dwRead = 0;
        ReadFile(hFile, &bih, sizeof(bih), &dwRead, nullptr);
        // Closed before the size is worked out: the file was opened with share mode 0, and the
        // D3DX call below has to open it again.
        CloseHandle(hFile);
        if (dwHeaderRead >= 2 && fileHeader[0] == 'B' && fileHeader[1] == 'M')
        {
            // A top-down picture stores a negative height, and a short header gives zeros: the floor divides by
            // both, so only a real size replaces the screen's. The magnitude is taken in 64 bits, since the most
            // negative height has none in 32.
            const long long llHeight = bih.biHeight < 0 ? -static_cast<long long>(bih.biHeight) : bih.biHeight;
            // Width and height are replaced together or not at all. A height of -600 gives 600;
            // the most negative one gives 2147483648, which is above 0x7FFFFFFF and leaves the old
            // size in place.
            if (dwRead > 0 && bih.biWidth > 0 && llHeight > 0 && llHeight <= 0x7FFFFFFFLL)
            {
                wpInfo.width = bih.biWidth;
                wpInfo.height = static_cast<int>(llHeight);
            }
        }
        else
        {
            // Not a bitmap (a JPEG or PNG named as the wallpaper): its header is no BITMAPINFOHEADER, and the
            // picture's decoder tells its size instead.
            D3DXIMAGE_INFO imageInfo;
            std::memset(&imageInfo, 0, sizeof(imageInfo));
            // The decoder reports unsigned sizes; the upper bound keeps the casts to int from
            // turning negative.
            if (SUCCEEDED(D3DXGetImageInfoFromFileA(wpInfo.strBitmap, &imageInfo)) && imageInfo.Width > 0 &&
                imageInfo.Height > 0 && imageInfo.Width <= 0x7FFFFFFFu && imageInfo.Height <= 0x7FFFFFFFu)
            {
                wpInfo.width = static_cast<int>(imageInfo.Width);
                wpInfo.height = static_cast<int>(imageInfo.Height);
            }
        }
    }
    zmvoLog::Trace("GetDesktopWallpaper - done.");
    return 1;
}

// Gives the path and the icon to the first item with exactly this title, upper and lower case told
// apart. With no such item nothing is changed. An item that already has an icon is written over,
// so the last source to name a title wins.
void zmvoDesktop::SetItemFilenameAndIcon(const char* szPath, const char* szTitle, HICON hIcon)
{
    for (DesktopItem& item : m_vItems)
    {
        if (std::strcmp(item.title, szTitle) == 0)
        {
            std::strncpy(item.filename, szPath, sizeof(item.filename) - 1);
            item.filename[sizeof(item.filename) - 1] = '\0';
            item.icon = hIcon;
            return;
        }
    }
}

// Looks up each shell object's default icon, stored as "file,index", and hands it to the item with
// the object's title. An object whose key, comma or icon is missing is skipped and the others are
// still tried.
void zmvoDesktop::ListSpecialIcons()
{
    for (const SpecialIcon& special : kSpecialIcons)
    {
        char szText[256] = "";
        if (FAILED(GetDesktopIconDirectory(special.hRoot, special.szKey, "", szText)))
            continue;
        char* pComma = std::strchr(szText, ',');
        if (pComma == nullptr)
            continue;
        *pComma = '\0';
        // A negative index is passed on as it is: ExtractIconExA takes -5 as the icon with
        // resource identifier 5, and 5 as a position in the file.
        int iIndex = static_cast<int>(ReadDecimal(pComma + 1));
        HICON hLarge = nullptr;
        if (ExtractIconExA(szText, iIndex, &hLarge, nullptr, 1) != 1)
            continue;
        SetItemFilenameAndIcon(szText, special.szTitle, hLarge);
    }
}

// Goes through the user's own desktop folder and then the one shared by all users, since the shell
// shows both as one desktop. Returns 0 as soon as a folder's registry value is missing, so without
// the first the second is not tried.
int zmvoDesktop::ListDesktopDirectories()
{
    char szPath[256] = "";
    if (FAILED(GetDesktopIconDirectory(HKEY_CURRENT_USER, kShellFolders, "Desktop", szPath)))
        return 0;
    char szDir[260];
    // ListIconsInDir joins names directly to the directory, so the backslash must be there. At
    // most 255 characters, the backslash and the terminator make 257 of the 260 bytes.
    std::snprintf(szDir, sizeof(szDir), "%s\\", szPath);
    zmvoLog::Trace("->Calling ListIconsInDir(%s)", szDir);
    ListIconsInDir(szDir);
    zmvoLog::Trace("<-ListIconsInDir(%s) done.", szDir);

    szPath[0] = '\0';
    if (FAILED(GetDesktopIconDirectory(HKEY_LOCAL_MACHINE, kShellFolders, "Common Desktop", szPath)))
        return 0;
    std::snprintf(szDir, sizeof(szDir), "%s\\", szPath);
    zmvoLog::Trace("->Calling ListIconsInDir(%s)", szDir);
    ListIconsInDir(szDir);
    zmvoLog::Trace("<-ListIconsInDir(%s) done.", szDir);
    return 1;
}

// Asks the shell for the icon and display name of the entries of szDir, which must end in a
// backslash, and passes them to the matching items. The result is 1 even when the folder cannot be
// read; that is only traced.
int zmvoDesktop::ListIconsInDir(const char* szDir)
{
    char szPattern[MAX_PATH + 2];
    std::snprintf(szPattern, sizeof(szPattern), "%s*", szDir);
    WIN32_FIND_DATAA findData;
    std::memset(&findData, 0, sizeof(findData));
    HANDLE hFind = FindFirstFileA(szPattern, &findData);
    // SHGetFileInfoA needs COM on the calling thread.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hFind == INVALID_HANDLE_VALUE)
    {
        zmvoLog::Trace("Invalid file handle. Error is %u\n", GetLastError());
    }
    else
    {
        // The icon the shell gave last, handed on to an entry that gets none.
        HICON hLatestIcon = nullptr;
        while (FindNextFileA(hFind, &findData))
        {
            zmvoLog::Trace("FindFileData.cFileName = %s", findData.cFileName);
            // The first entry, ".", was taken by FindFirstFileA unseen; ".." is looked at like any other entry:
            // on a desktop inside the user's folder it describes the item of the user's own files.
            char szPath[MAX_PATH + 260];
            std::snprintf(szPath, sizeof(szPath), "%s%s", szDir, findData.cFileName);
            zmvoLog::Trace("->%s found in %s", szPath, szDir);
            SHFILEINFOA fileInfo;
            // Zeroed so that a failed call leaves no icon and an empty name; the entry then falls
            // through both branches below without touching an item.
            std::memset(&fileInfo, 0, sizeof(fileInfo));
            if (SHGetFileInfoA(szPath, 0, &fileInfo, sizeof(fileInfo), SHGFI_ICON | SHGFI_DISPLAYNAME) == 0)
                zmvoLog::Trace("ERROR - ListIconsInDir - SHGetFileInfo failed for *%s*", szPath);
            if (fileInfo.hIcon != nullptr)
            {
                zmvoLog::Trace("->Adding %s to list(filename=%s)", fileInfo.szDisplayName, szPath);
                // Matched by display name and not by file name, because the list view shows the
                // former: it lacks the extension when the shell hides it.
                SetItemFilenameAndIcon(szPath, fileInfo.szDisplayName, fileInfo.hIcon);
                hLatestIcon = fileInfo.hIcon;
                zmvoLog::Trace("<- done. GenericIcon=%d", HandleValue(fileInfo.hIcon));
            }
            else
            {
                zmvoLog::Trace("ERROR - ListIconsInDir - FileInfo.hIcon does not exist for %s!", szPath);
                if (hLatestIcon != nullptr && fileInfo.szDisplayName[0] != '\0')
                    SetItemFilenameAndIcon(szPath, fileInfo.szDisplayName, hLatestIcon);
            }
        }
        // Taken before FindClose, which may change the last error. ERROR_NO_MORE_FILES is the
        // normal end of the loop.
        DWORD dwError = GetLastError();
        FindClose(hFind);
        if (dwError != ERROR_NO_MORE_FILES)
            zmvoLog::Trace("FindNextFile error. Error is %u", dwError);
    }
    CoUninitialize();
    return 1;
}

// Rebuilds the list with the items that have an icon, in their old order. Run before the icon
// sources, it would empty the list, since a fresh capture holds no icons.
int zmvoDesktop::RemoveItemsWithoutIcon()
{
    std::vector<DesktopItem> vKept;
    vKept.reserve(m_vItems.size());
    for (const DesktopItem& item : m_vItems)
        if (item.icon != nullptr)
            vKept.push_back(item);
    // The old records go with vKept at the end of the method; dropping them releases nothing, as
    // the record only carries its icon handle.
    m_vItems.swap(vKept);
    return 1;
}

// Makes all captured items look alike: the file name "Demo" and the system's application icon.
// Titles and places stay as captured.
int zmvoDesktop::DemoElementsOnDesktop()
{
    zmvoLog::Trace("->zmvoDesktop::DemoElementsOnDesktop()");
    // With a null instance LoadIconA returns a handle to a shared system icon, so all items hold
    // the same handle and not copies.
    HICON hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    for (DesktopItem& item : m_vItems)
    {
        std::strcpy(item.filename, "Demo");
        item.icon = hIcon;
    }
    zmvoLog::Trace("<-zmvoDesktop::DemoElementsOnDesktop() done.");
    return 1;
}
