// Temporary folders that leave nothing behind, whatever permissions a test gave what it made inside.
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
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

void remove_folder(const std::string& path)
{
    open_up(path);
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// The folders alive in this process. A process that ends through exit() with folders still alive (a death test's
// child, a program path that exits) runs no destructor on the stack, so what is left goes at exit. Each folder
// remembers the process that made it: a child forked without exec ends without touching its parent's folders.
class LiveFolders
{
  public:
    ~LiveFolders()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [path, maker] : folders_)
            if (maker == getpid())
                remove_folder(path);
    }
    void add(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        folders_[path] = getpid();
    }
    void forget(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        folders_.erase(path);
    }

  private:
    std::mutex mutex_;
    std::map<std::string, pid_t> folders_;
};

LiveFolders& live_folders()
{
    static LiveFolders folders;
    return folders;
}

} // namespace

TempFolder::TempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zmvo-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        return;
    path_ = buffer.data();
    live_folders().add(path_);
}

TempFolder::~TempFolder()
{
    if (path_.empty())
        return;
    live_folders().forget(path_);
    remove_folder(path_);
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
