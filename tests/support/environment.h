// Changes to the process environment that are undone when the object goes, so that one test's HOME or DISPLAY
// never reaches the next.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zmvo_test
{

class ScopedEnvironment
{
  public:
    ScopedEnvironment() = default;
    // Restores what is still changed.
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);
    // Puts every variable changed so far back as it found it, in reverse order, and forgets them.
    void restore();

  private:
    void remember(const std::string& name);

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_; // name and value before, in order
};

} // namespace zmvo_test
