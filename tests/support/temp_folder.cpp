// Temporary folders that leave nothing behind, whatever permissions a test gave what it made inside.
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace zmvo_test
{
namespace
{

// Gives the owner full rights on every folder below `folder` (and on it), top down, so that a test's read-only or
// unreadable folder can still be emptied. Links are not followed.
void open_up(const fs::path& folder)
{
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::directory_iterator it(folder, ignored), end; !ignored && it != end; it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            open_up(it->path());
}

void make_parents(const std::string& file)
{
    std::error_code ignored;
    fs::create_directories(fs::path(file).parent_path(), ignored);
}

} // namespace

TempFolder::TempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zmvo-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr)
        path_ = buffer.data();
}

TempFolder::~TempFolder()
{
    if (path_.empty())
        return;
    open_up(path_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempFolder::file(const std::string& relative) const
{
    return path_ + "/" + relative;
}

std::string TempFolder::write(const std::string& relative, const std::string& content) const
{
    const std::string full = file(relative);
    make_parents(full);
    write_text(full, content);
    return full;
}

std::string TempFolder::folder(const std::string& relative) const
{
    const std::string full = file(relative);
    std::error_code ignored;
    fs::create_directories(full, ignored);
    return full;
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool file_exists(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0;
}

} // namespace zmvo_test
