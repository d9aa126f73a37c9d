// A private temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Makes a uniquely named directory under TMPDIR, or under /tmp when that is unset or empty, and
// deletes the whole tree on destruction. The free functions write, read and probe files by full
// path, which file() can build.
class TempFolder
{
  public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zmvo-test-XXXXXX";
        // mkdtemp fills in the X's of pattern in place. If it fails, path_ stays empty and the
        // destructor removes nothing.
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TempFolder()
    {
        // chmod runs first because rm cannot empty a directory its owner may not write to.
        if (!path_.empty())
            std::system(("chmod -R u+w '" + path_ + "' && rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const
    {
        return path_;
    }
    std::string file(const std::string& name) const
    {
        return path_ + "/" + name;
    }

  private:
    std::string path_;
};

inline void write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline bool file_exists(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0;
}
