// Temporary folders and files for fixture desktops, removed when the test ends.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fixture
{

class TempFolder
{
  public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR gives /tmp. mkdtemp() replaces the six X in place, so the
        // pattern must be a writable string.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zmvo-fixture-XXXXXX";
        char* made = mkdtemp(&pattern[0]);
        path_ = made ? made : "";
    }
    ~TempFolder()
    {
        if (!path_.empty())
        {
            std::string command = "rm -rf '" + path_ + "'";
            (void)std::system(command.c_str());
        }
    }
    // A copy would remove the same folder a second time, while the other still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const
    {
        return path_;
    }

    // Writes a file below the folder, making its parent folders; returns its full path.
    std::string write(const std::string& relative, const std::string& content) const
    {
        std::string full = path_ + "/" + relative;
        make_parents(full);
        // The unnamed stream is closed at the end of this statement, so the content is written out
        // before the path is returned.
        std::ofstream(full, std::ios::binary) << content;
        return full;
    }

    std::string folder(const std::string& relative) const
    {
        std::string full = path_ + "/" + relative;
        // The x is never created; it only makes the folder itself count as a parent.
        make_parents(full + "/x");
        return full;
    }

  private:
    // Starts after the leading slash: /a/b/c makes /a, then /a/b. Folders that exist already just
    // make mkdir() fail.
    static void make_parents(const std::string& file)
    {
        for (size_t at = 1; (at = file.find('/', at)) != std::string::npos; ++at)
            mkdir(file.substr(0, at).c_str(), 0755);
    }

    std::string path_;
};

} // namespace fixture
