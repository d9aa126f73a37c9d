// GetCommandLineA: built once from /proc/self/cmdline, so it also works before main.
#include "win32/kernel/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <windows.h>

namespace platform::win32
{
namespace
{

// A window id as the hosts write it: decimal, or hexadecimal after 0x. False for anything else.
bool read_window_id(const std::string& text, unsigned long long& id)
{
    if (text.empty())
        return false;
    int base = 10;
    size_t start = 0;
    // The size test asks for at least one character after the prefix: a bare "0x" stays decimal,
    // where strtoull stops at the x and the text is refused. "0x1A" is read from index 2 in base
    // 16 and gives 26.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        base = 16;
        start = 2;
    }
    const char* begin = text.c_str() + start;
    // strtoull itself would skip a leading blank and take a sign, turning "-1" into a huge
    // positive value, so these are refused before it runs.
    if (*begin == '-' || *begin == '+' || *begin == ' ')
        return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it; a value left by an earlier call would
    // make a good number fail.
    errno = 0;
    unsigned long long value = std::strtoull(begin, &end, base);
    // Refuses overflow, text without digits, trailing characters and ids over 32 bits:
    // "4294967295" passes, "4294967296" and "12a" do not. The caller's id is untouched on each of
    // these.
    if (errno != 0 || end == begin || *end != '\0' || value > 0xFFFFFFFFull)
        return false;
    id = value;
    return true;
}

// An empty argument must be quoted, or it would vanish between two blanks. The program path is
// quoted always, so that arguments_of_command_line can find its end even when it holds blanks.
void append_argument(std::string& line, const std::string& argument, bool always_quote)
{
    bool quote = always_quote || argument.empty() || argument.find_first_of(" \t") != std::string::npos;
    if (quote)
        line += '"';
    line += argument;
    if (quote)
        line += '"';
}

// Each null byte ends one argument, so empty arguments survive. If the file can't be opened the
// list is empty, and build_command_line then starts the line with an empty pair of quotes.
std::vector<std::string> read_proc_cmdline()
{
    std::vector<std::string> argv;
    std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
    if (file == nullptr)
        return argv;
    std::string current;
    bool any = false;
    int c;
    while ((c = std::fgetc(file)) != EOF)
    {
        any = true;
        if (c == '\0')
        {
            argv.push_back(current);
            current.clear();
        }
        else
        {
            current += static_cast<char>(c);
        }
    }
    // Keeps a last argument that has no null byte after it.
    if (any && !current.empty())
        argv.push_back(current);
    std::fclose(file);
    return argv;
}

// A host option as its one-dash name: XScreenSaver 6 writes "--root" where older hosts write "-root".
std::string host_option(const std::string& argument)
{
    // A bare "--" is too short to count as an option and stays as it is; "--root" becomes "-root".
    if (argument.size() > 2 && argument[0] == '-' && argument[1] == '-')
        return argument.substr(1);
    return argument;
}

// The arguments after argv[0] with the hosts' options rewritten; *root says whether "-root" was among them.
std::vector<std::string> rewrite_host_options(const std::vector<std::string>& argv, bool* root)
{
    std::vector<std::string> arguments;
    *root = false;
    for (size_t i = 1; i < argv.size(); ++i)
    {
        const std::string& argument = argv[i];
        const std::string option = host_option(argument);
        if (option == "-window-id")
        {
            arguments.push_back("/p");
            // With "-window-id" as the last argument, "/p" goes out alone.
            if (i + 1 < argv.size())
            {
                unsigned long long id = 0;
                // Stepping i here consumes the value, so it is never read as an option itself.
                // "0x1A" goes out as "26"; an unreadable id is passed on as it came.
                const std::string& value = argv[++i];
                arguments.push_back(read_window_id(value, id) ? std::to_string(id) : value);
            }
        }
        else if (option == "-root")
        {
            arguments.push_back("/s");
            *root = true;
        }
        else if (option == "-visual" || option == "-delay")
        {
            // If the option comes last, i moves past the end and the loop simply stops.
            ++i; // the option's value goes with it
        }
        else if (option != "-fps" && option != "-install")
        {
            // Pushes the original spelling, not the one-dash form: an unknown "--name" keeps both
            // dashes.
            arguments.push_back(argument);
        }
    }
    return arguments;
}

} // namespace

std::string build_command_line(const std::vector<std::string>& argv)
{
    bool root = false;
    const std::vector<std::string> arguments = rewrite_host_options(argv, &root);
    std::string line;
    append_argument(line, argv.empty() ? std::string() : argv[0], true);
    for (const std::string& argument : arguments)
    {
        line += ' ';
        append_argument(line, argument, false);
    }
    return line;
}

// Runs the same rewriting as build_command_line just for its root flag, so both agree on what
// counts as "-root"; the rewritten arguments are dropped.
unsigned long host_window_of(const std::vector<std::string>& argv, const char* saver_window)
{
    unsigned long long id = 0;
    bool root = false;
    rewrite_host_options(argv, &root);
    if (saver_window == nullptr || !root || !read_window_id(saver_window, id))
        return 0;
    return static_cast<unsigned long>(id);
}

unsigned long screen_saver_host_window()
{
    // The static is initialised once, even with several threads calling, so later changes to the
    // environment have no effect.
    static const unsigned long host = host_window_of(read_proc_cmdline(), std::getenv("XSCREENSAVER_WINDOW"));
    return host;
}

// Returns a pointer into line, not a copy. The path ends at the closing quote, or at the first
// blank when unquoted, and just one blank is skipped: "/s" is left of a quoted path followed by "
// /s". With no arguments the result points at the terminating null.
const char* arguments_of_command_line(const char* line)
{
    const char* p = line;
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
    }
    if (*p == ' ')
        ++p;
    return p;
}

} // namespace platform::win32

extern "C" LPSTR WINAPI GetCommandLineA(void)
{
    // Built on first use and kept for the process: callers may hold the pointer for ever.
    static char* line = [] {
        std::string built = platform::win32::build_command_line(platform::win32::read_proc_cmdline());
        char* copy = static_cast<char*>(std::malloc(built.size() + 1));
        if (copy != nullptr)
            std::memcpy(copy, built.c_str(), built.size() + 1);
        return copy;
    }();
    // Stands in when malloc fails, so callers get an empty string instead of null.
    static char empty[1] = {'\0'};
    return line != nullptr ? line : empty;
}
