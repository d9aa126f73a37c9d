// FindFirstFileA / FindNextFileA / FindClose: a snapshot of the folder in the order Windows' NTFS listing gives,
// "." and ".." first, then names sorted as upper-cased ASCII, so that a caller skipping the first entry skips ".".
// Names holding a backslash are left out: no Win32 path can name them.
#include "common/no_exceptions.h"
#include "win32/kernel/kernel_object.h"
#include "win32/kernel/last_error.h"
#include "win32/kernel/path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::win32::files
{
namespace
{

// One search behind a handle. The entries are complete before the handle is made and don't change
// afterwards, so files added or removed later don't disturb a running search; only next moves.
struct Search : KernelObject
{
    Search() : KernelObject(KernelObjectKind::FindFile) {}
    // Guards next, so two threads sharing a handle get different entries.
    std::mutex lock;
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 1; // entries[0] went out with FindFirstFileA
};

// Changes ASCII letters only, whatever the locale; bytes of UTF-8 sequences pass through
// unchanged.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Upper-casing decides where punctuation falls: "az" sorts before "a_", because Z is 0x5A and the
// underscore 0x5F, while a lower-case z would come after it. The unsigned comparison puts bytes
// from 0x80 up after ASCII even where char is signed.
bool upper_less(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        char x = upper(a[i]), y = upper(b[i]);
        if (x != y)
            return (unsigned char)x < (unsigned char)y;
    }
    // With a common start the shorter name goes first: "LOG" before "log1".
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b; // equal when upper-cased: raw bytes decide
}

// `*` and `?` on the name, letter case ignored as Windows does.
bool matches(const char* pattern, const char* name)
{
    if (*pattern == 0)
        return *name == 0;
    // Tries the star as empty first, then lets it take one character and tries again. For "*.txt"
    // on "a.txt" the star takes "a" and the rest matches literally.
    if (*pattern == '*')
        return matches(pattern + 1, name) || (*name && matches(pattern, name + 1));
    // Pattern is left but the name is used up: "a?" does not match "a", as the question mark needs
    // a character.
    if (*name == 0)
        return false;
    if (*pattern == '?' || upper(*pattern) == upper(*name))
        return matches(pattern + 1, name + 1);
    return false;
}

// The added seconds are the span from 1601 to 1970, so Unix time 0 becomes 116444736000000000
// ticks. Nanoseconds are cut to whole ticks, and the result is split into low and high halves.
FILETIME to_filetime(const timespec& t)
{
    // 100-nanosecond ticks since 1601-01-01.
    uint64_t ticks = (uint64_t(t.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(t.tv_nsec) / 100;
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

WIN32_FIND_DATAA describe(const std::string& folder, const std::string& name)
{
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof data);
    std::string full = folder + "/" + name;
    struct stat st;
    bool ok = stat(full.c_str(), &st) == 0 || lstat(full.c_str(), &st) == 0; // a dangling link reports itself
    DWORD attributes = 0;
    if (ok && S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (name[0] == '.' && name != "." && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // Asks whether this process may write the entry, rather than reading the mode bits.
    if (access(full.c_str(), W_OK) != 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is used just when no other attribute
    // was set.
    data.dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    // An entry that can't be examined, such as one deleted since the folder was read, is still
    // listed, with zero size and times.
    if (ok)
    {
        uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
        data.nFileSizeHigh = DWORD(size >> 32);
        data.nFileSizeLow = DWORD(size);
        // Linux's ctime, the last status change, fills the creation time; struct stat carries no
        // birth time.
        data.ftCreationTime = to_filetime(st.st_ctim);
        data.ftLastAccessTime = to_filetime(st.st_atim);
        data.ftLastWriteTime = to_filetime(st.st_mtim);
    }
    // The memset above left the last byte zero, so a name cut at MAX_PATH - 1 bytes is still
    // terminated.
    std::strncpy(data.cFileName, name.c_str(), MAX_PATH - 1);
    return data;
}

} // namespace
} // namespace platform::win32::files

using namespace platform::win32;

static HANDLE find_first_file(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (!lpFileName || !lpFindFileData)
        return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    std::string path = native_path(lpFileName);
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    if (slash == 0)
        folder = "/";
    std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in a slash names no entry to look for.
    if (pattern.empty())
        return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return fail(errno == ENOENT || errno == ENOTDIR ? DWORD(ERROR_PATH_NOT_FOUND) : error_from_errno(errno),
                    INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
    {
        std::string name = e->d_name;
        // A backslash in a Linux name would read as a separator in every path composed from it: the entry cannot
        // be written as a Win32 path, so the search passes it over.
        if (name != "." && name != ".." && name.find('\\') == std::string::npos)
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives names in no useful order, so the listing order comes from this sort.
    std::sort(names.begin(), names.end(), files::upper_less);
    // On Windows "*.*" also finds names without a dot, which matches would reject, so it bypasses
    // the matcher.
    bool everything = pattern == "*" || pattern == "*.*";
    auto search_object = std::make_shared<files::Search>();
    files::Search& search = *search_object;
    // The dot entries go in before the sorted names, and not at all for the root, as with a
    // Windows drive root. They must still fit the pattern: "*.txt" gets neither.
    if (folder != "/")
        for (const char* dot : {".", ".."})
            if (everything || files::matches(pattern.c_str(), dot))
                search.entries.push_back(files::describe(folder, dot));
    for (const std::string& name : names)
        if (everything || files::matches(pattern.c_str(), name.c_str()))
            search.entries.push_back(files::describe(folder, name));
    // Tested before a handle exists, so a search without results leaves nothing to close, and the
    // first entry can be read below.
    if (search.entries.empty())
        return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    HANDLE handle = add_kernel_handle(search_object);
    if (!handle)
        return fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
    *lpFindFileData = search.entries.front();
    return handle;
}

extern "C" HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    // Strings and vectors can throw while the listing is built; the second function turns that
    // into a last error and an invalid handle for the C caller.
    return platform::common::without_exceptions([&] { return find_first_file(lpFileName, lpFindFileData); },
                                                [&](bool out_of_memory) {
                                                    return fail(out_of_memory ? DWORD(ERROR_NOT_ENOUGH_MEMORY)
                                                                              : DWORD(ERROR_INVALID_DATA),
                                                                INVALID_HANDLE_VALUE);
                                                });
}

extern "C" BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    auto found = find_kernel_object_of<files::Search>(hFindFile, KernelObjectKind::FindFile);
    if (!found)
        return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!lpFindFileData)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    files::Search& search = *found;
    std::lock_guard<std::mutex> guard(search.lock);
    // next stays at the end, so further calls keep failing the same way. A search with one entry
    // fails on the first call here, as next starts at 1.
    if (search.next >= search.entries.size())
        return fail(ERROR_NO_MORE_FILES, FALSE);
    *lpFindFileData = search.entries[search.next++];
    return TRUE;
}

extern "C" BOOL WINAPI FindClose(HANDLE hFindFile)
{
    // The kind is checked first, so a handle of another kind is refused and not removed.
    if (!find_kernel_object_of<files::Search>(hFindFile, KernelObjectKind::FindFile) ||
        !remove_kernel_handle(hFindFile))
        return fail(ERROR_INVALID_HANDLE, FALSE);
    return TRUE;
}
