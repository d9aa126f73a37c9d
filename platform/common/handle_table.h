// The layer's handle tables: records behind values of one range, handed out in order and never reused.
#pragma once

#include "common/handle_ranges.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

namespace platform::common
{

// A table of records behind the handle values of one range. Each value is handed out once per run: after a close
// it names nothing for good, so a stale copy of a closed handle can never name a newer record (what generations
// give a table that reuses its slots). A look-up returns the record or nothing; the entry point turns nothing into
// the API's failure and sets the last error, the table never does.
//
// Locking: members without `_locked` take the table's lock themselves. The `_locked` members expect the caller to
// hold lock(): for records worked on in place, or for several steps that must be one. A record's address stays valid
// until the record is removed. With a plain std::mutex, an unlocked member called while lock() is held deadlocks.
//
// Owners make their table on first use and never destroy it: exit-time destructors of the program may still close
// handles.
template <typename Handle, typename Record, typename Mutex = std::mutex> class HandleTable
{
  public:
    explicit HandleTable(const HandleRange& range) : range_(range), next_(range.first) {}
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    std::unique_lock<Mutex> lock()
    {
        return std::unique_lock<Mutex>(mutex_);
    }

    // A new value for record; null when the range is used up or memory runs out (the record is then dropped).
    Handle add_locked(Record record)
    {
        if (exhausted_)
            return nullptr;
        const uintptr_t value = next_;
        try
        {
            records_.emplace(value, std::move(record));
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        if (range_.last - value < range_.step)
            exhausted_ = true;
        else
            next_ = value + range_.step;
        return reinterpret_cast<Handle>(value);
    }

    // The record behind handle; null for a value never handed out, one removed, or one of another range.
    Record* find_locked(const void* handle)
    {
        auto found = records_.find(reinterpret_cast<uintptr_t>(handle));
        return found == records_.end() ? nullptr : &found->second;
    }

    // Removes the record and hands it to the caller, who destroys it; nothing for an unknown handle.
    std::optional<Record> take_locked(const void* handle)
    {
        auto found = records_.find(reinterpret_cast<uintptr_t>(handle));
        if (found == records_.end())
            return std::nullopt;
        std::optional<Record> taken(std::move(found->second));
        records_.erase(found);
        return taken;
    }

    // Removes and destroys the record; false for an unknown handle.
    bool remove_locked(const void* handle)
    {
        return records_.erase(reinterpret_cast<uintptr_t>(handle)) != 0;
    }

    // True when predicate(const Record&) holds for some live record.
    template <typename Predicate> bool any_locked(Predicate predicate) const
    {
        for (const auto& entry : records_)
            if (predicate(entry.second))
                return true;
        return false;
    }

    Handle add(Record record)
    {
        std::lock_guard<Mutex> guard(mutex_);
        return add_locked(std::move(record));
    }

    // A copy of the record behind handle, taken under the lock; nothing for an unknown handle.
    std::optional<Record> copy(const void* handle)
    {
        std::lock_guard<Mutex> guard(mutex_);
        const Record* record = find_locked(handle);
        return record ? std::optional<Record>(*record) : std::nullopt;
    }

    // Removes the record under the lock; it is destroyed by the caller, outside the lock, so a record that closes
    // a file or joins a thread as it goes never holds up the table.
    std::optional<Record> take(const void* handle)
    {
        std::lock_guard<Mutex> guard(mutex_);
        return take_locked(handle);
    }

    bool remove(const void* handle)
    {
        return take(handle).has_value();
    }

  private:
    const HandleRange range_;
    Mutex mutex_;
    uintptr_t next_;                                // the value the next add hands out; guarded by mutex_
    bool exhausted_ = false;                        // the last value of the range was handed out; guarded by mutex_
    std::unordered_map<uintptr_t, Record> records_; // guarded by mutex_
};

} // namespace platform::common
