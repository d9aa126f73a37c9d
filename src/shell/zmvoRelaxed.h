// A value that one thread writes while another reads it, with no ordering asked of either: the settings dialog
// changes a field, the engine thread picks the new value up on some later frame. Reads and writes are whole
// (never torn) and race-free; they look like plain reads and assignments.
#pragma once

#include <atomic>

template <class T> class zmvoRelaxed
{
  public:
    zmvoRelaxed(T value = T()) : m_value(value) {}
    zmvoRelaxed(const zmvoRelaxed&) = delete;

    operator T() const
    {
        return m_value.load(std::memory_order_relaxed);
    }
    zmvoRelaxed& operator=(T value)
    {
        m_value.store(value, std::memory_order_relaxed);
        return *this;
    }
    zmvoRelaxed& operator=(const zmvoRelaxed& other)
    {
        return *this = static_cast<T>(other);
    }

  private:
    std::atomic<T> m_value;
};
