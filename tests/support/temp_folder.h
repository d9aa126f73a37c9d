// A private temporary folder for one test or benchmark, removed with everything in it when it goes; small file
// helpers beside it.
#pragma once

#include <string>

namespace zmvo_test
{

class TempFolder
{
  public:
    // A new folder below $TMPDIR (or /tmp); path() is empty when none could be made.
    TempFolder();
    // Removes the folder and all it holds, read-only parts too.
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const
    {
        return path_;
    }
    // The full path of `relative` below the folder; nothing is made.
    std::string file(const std::string& relative) const;
    // Writes a file below the folder, making its parent folders; returns its full path.
    std::string write(const std::string& relative, const std::string& content) const;
    // Makes a folder below the folder, with its parents; returns its full path.
    std::string folder(const std::string& relative) const;

  private:
    std::string path_;
};

// The whole file as bytes; "" when it cannot be read.
std::string read_text(const std::string& path);
// Replaces the file's content.
void write_text(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);

} // namespace zmvo_test
