// Profile (initialisation) files. Every call reads the whole file, so a write is seen by the next read; a write
// rebuilds the file in a temporary beside it and renames that over the original, so the old file stays intact
// whenever the write cannot complete.
#include "common/no_exceptions.h"
#include "common/regular_file.h"
#include "win32/kernel/last_error.h"
#include "win32/kernel/path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::win32
{
namespace
{

// The most a profile file may hold: far beyond any settings file, small enough that a wrong path (a disk image
// named like the settings file) cannot make every read take it whole into memory.
constexpr size_t kMaxProfileBytes = size_t(16) << 20;

// Reads the file as bytes. False with errno when it cannot be read or is no regular file (a FIFO never blocks us).
bool read_file(const std::string& path, std::string& content)
{
    return common::read_regular_file(path, kMaxProfileBytes, content);
}

struct Line
{
    std::string text; // without its line end
    std::string end;  // "\n", "\r\n" or "" for a last line without one
};

std::vector<Line> split_lines(const std::string& content)
{
    std::vector<Line> lines;
    size_t start = 0;
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;
    while (start < content.size())
    {
        size_t newline = content.find('\n', start);
        Line line;
        if (newline == std::string::npos)
        {
            line.text = content.substr(start);
            start = content.size();
        }
        else
        {
            line.text = content.substr(start, newline - start);
            line.end = "\n";
            start = newline + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r')
        {
            line.text.pop_back();
            line.end = line.end.empty() ? "\r" : "\r\n";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// A lone CR ends no line for the reader (only LF does): a last line ending in one still needs a line end before
// anything is written after it, or the next line would be glued to it and lost to the next read.
bool breaks_line(const Line& line)
{
    return line.end == "\n" || line.end == "\r\n";
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool equal_ignoring_case(const std::string& a, const char* b)
{
    size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

enum class LineKind
{
    Other, // blank, comment or text without '='
    Section,
    Key,
};

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    std::string name;  // section or key name, trimmed
    std::string value; // key value, trimmed, quotes removed
};

ParsedLine parse_line(const std::string& text)
{
    ParsedLine parsed;
    std::string trimmed = trim(text);
    if (trimmed.empty() || trimmed[0] == ';')
        return parsed;
    if (trimmed[0] == '[')
    {
        size_t close = trimmed.find(']');
        parsed.kind = LineKind::Section;
        parsed.name = trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return parsed;
    }
    size_t equals = trimmed.find('=');
    if (equals == std::string::npos)
        return parsed;
    parsed.kind = LineKind::Key;
    parsed.name = trim(trimmed.substr(0, equals));
    parsed.value = trim(trimmed.substr(equals + 1));
    if (parsed.value.size() >= 2 && (parsed.value[0] == '"' || parsed.value[0] == '\'') &&
        parsed.value.back() == parsed.value[0])
        parsed.value = parsed.value.substr(1, parsed.value.size() - 2);
    return parsed;
}

DWORD copy_result(const std::string& text, LPSTR buffer, DWORD size)
{
    if (size == 0)
        return 0;
    size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<DWORD>(length);
}

// One lock for every profile write of the process: two writers never interleave their read-modify-write.
std::mutex& write_mutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Writes content to a new file beside path and renames it over path. Returns 0 or an errno value.
int replace_file(const std::string& path, const std::string& content, bool existed, mode_t mode)
{
    static unsigned counter = 0;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = folder_of(path) + "/.profile-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    if (existed)
        fchmod(fd, mode & 07777);
    size_t written = 0;
    while (written < content.size())
    {
        ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            int error = errno;
            close(fd);
            unlink(temporary.c_str());
            return error;
        }
        written += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0)
    {
        int error = errno;
        unlink(temporary.c_str());
        return error;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0)
    {
        int error = errno;
        unlink(temporary.c_str());
        return error;
    }
    return 0;
}

DWORD error_of_path(int error)
{
    // A missing folder is a path error; a missing file never is here (it would be created).
    return error == ENOENT ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND) : error_from_errno(error);
}

} // namespace
} // namespace platform::win32

using namespace platform::win32;

static DWORD read_profile_string(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                 DWORD nSize, LPCSTR lpFileName)
{
    if (lpReturnedString == nullptr || nSize == 0)
        return 0;
    // Listing every section or every key of a section (a NULL name) is not part of what the layer offers.
    if (lpAppName == nullptr || lpKeyName == nullptr || lpFileName == nullptr)
    {
        lpReturnedString[0] = '\0';
        return fail(ERROR_INVALID_PARAMETER, DWORD{0});
    }
    std::string fallback = lpDefault != nullptr ? lpDefault : "";
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.pop_back();

    std::string content;
    if (!read_file(native_path(lpFileName), content))
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return copy_result(fallback, lpReturnedString, nSize);
    }
    bool in_section = false;
    bool seen_section = false;
    for (const Line& line : split_lines(content))
    {
        ParsedLine parsed = parse_line(line.text);
        if (parsed.kind == LineKind::Section)
        {
            // The first matching section wins; a later one of the same name is not read.
            if (seen_section && in_section)
                break;
            in_section = equal_ignoring_case(parsed.name, lpAppName);
            seen_section = seen_section || in_section;
        }
        else if (parsed.kind == LineKind::Key && in_section && equal_ignoring_case(parsed.name, lpKeyName))
        {
            return copy_result(parsed.value, lpReturnedString, nSize);
        }
    }
    return copy_result(fallback, lpReturnedString, nSize);
}

extern "C" DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                 LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName)
{
    return platform::common::without_exceptions(
        [&] { return read_profile_string(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName); },
        [&](bool out_of_memory) {
            // Nothing could be read: the default, as for a missing file, with the reason.
            DWORD copied = 0;
            if (lpReturnedString != nullptr && nSize > 0)
            {
                const char* fallback = lpDefault != nullptr ? lpDefault : "";
                while (copied + 1 < nSize && fallback[copied] != '\0')
                {
                    lpReturnedString[copied] = fallback[copied];
                    ++copied;
                }
                while (copied > 0 && lpReturnedString[copied - 1] == ' ')
                    --copied;
                lpReturnedString[copied] = '\0';
            }
            return fail(out_of_memory ? DWORD(ERROR_NOT_ENOUGH_MEMORY) : DWORD(ERROR_INVALID_DATA), copied);
        });
}

static BOOL write_profile_string(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName)
{
    if (lpAppName == nullptr || lpFileName == nullptr)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    std::string path = native_path(lpFileName);
    std::lock_guard<std::mutex> lock(write_mutex());

    std::string content;
    bool existed = read_file(path, content);
    if (!existed && errno != ENOENT)
        return fail(error_of_path(errno), FALSE);
    struct stat info
    {
    };
    if (existed)
    {
        // A read-only file is refused as Windows refuses it, even for a user whom Linux would let write it.
        if (stat(path.c_str(), &info) != 0)
            return fail(error_of_path(errno), FALSE);
        if ((info.st_mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0)
            return fail(ERROR_ACCESS_DENIED, FALSE);
    }

    std::vector<Line> lines = split_lines(content);
    std::string end = "\n";
    for (const Line& line : lines)
        if (!line.end.empty())
        {
            end = line.end == "\r\n" ? "\r\n" : "\n";
            break;
        }

    // Find the first matching section: its header and the end of its lines.
    size_t header = lines.size();
    size_t section_end = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        ParsedLine parsed = parse_line(lines[i].text);
        if (parsed.kind != LineKind::Section)
            continue;
        if (header == lines.size())
        {
            if (equal_ignoring_case(parsed.name, lpAppName))
                header = i;
        }
        else
        {
            section_end = i;
            break;
        }
    }

    auto terminate_last_line = [&] {
        if (!lines.empty() && !breaks_line(lines.back()))
            lines.back().end = end;
    };

    if (lpKeyName == nullptr)
    {
        if (header != lines.size())
            lines.erase(lines.begin() + static_cast<long>(header), lines.begin() + static_cast<long>(section_end));
    }
    else if (header == lines.size())
    {
        if (lpString == nullptr)
            return TRUE;
        terminate_last_line();
        lines.push_back({"[" + std::string(lpAppName) + "]", end});
        lines.push_back({std::string(lpKeyName) + "=" + lpString, end});
    }
    else
    {
        size_t key_line = lines.size();
        size_t last_key = header;
        for (size_t i = header + 1; i < section_end; ++i)
        {
            ParsedLine parsed = parse_line(lines[i].text);
            if (parsed.kind != LineKind::Key)
                continue;
            last_key = i;
            if (key_line == lines.size() && equal_ignoring_case(parsed.name, lpKeyName))
                key_line = i;
        }
        if (key_line != lines.size())
        {
            if (lpString == nullptr)
                lines.erase(lines.begin() + static_cast<long>(key_line));
            else
                lines[key_line].text = std::string(lpKeyName) + "=" + lpString;
        }
        else if (lpString != nullptr)
        {
            if (!breaks_line(lines[last_key]))
                lines[last_key].end = end;
            lines.insert(lines.begin() + static_cast<long>(last_key) + 1,
                         Line{std::string(lpKeyName) + "=" + lpString, end});
        }
    }

    std::string rebuilt;
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        rebuilt = "\xEF\xBB\xBF";
    for (const Line& line : lines)
        rebuilt += line.text + line.end;
    int error = replace_file(path, rebuilt, existed, info.st_mode);
    if (error != 0)
        return fail(error_of_path(error), FALSE);
    return TRUE;
}

extern "C" BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                  LPCSTR lpFileName)
{
    return platform::common::without_exceptions(
        [&] { return write_profile_string(lpAppName, lpKeyName, lpString, lpFileName); },
        [&](bool out_of_memory) {
            return fail(out_of_memory ? DWORD(ERROR_NOT_ENOUGH_MEMORY) : DWORD(ERROR_INVALID_DATA), BOOL(FALSE));
        });
}
