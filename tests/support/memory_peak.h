// The peak of the process's resident memory over a stretch of a test, from the kernel's own high-water mark.
#pragma once

#include <cstddef>

namespace zmvo_test
{

class ResidentPeak
{
  public:
    // Resets the kernel's high-water mark of resident memory to what is resident now, and remembers that.
    ResidentPeak();
    // False when the kernel does not let the mark be reset, or under AddressSanitizer (then growth() means nothing).
    bool usable() const
    {
        return usable_;
    }
    // How far the resident memory rose above its level at construction, at its highest since, in bytes.
    size_t growth() const;

  private:
    bool usable_ = false;
    size_t start_ = 0;
};

} // namespace zmvo_test
