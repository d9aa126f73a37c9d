// The key tree: case-insensitive look-ups, values replaced in place, subtrees deleted whole.
#include "win32/registry/registry_tree.h"

#include "common/strings.h"

#include <algorithm>

namespace platform::win32::registry
{
namespace
{
// Implements the tree's look-ups and changes as linear searches over small vectors. Every name
// comparison goes through same_name, so finding, replacing and deleting agree on which names are
// equal. No locking is done here; callers guard the tree.
bool same_name(const std::string& a, const std::string& b)
{
    return common::equal_ignoring_case(a, b);
}
} // namespace

Key* Key::find_child(const std::string& wanted) const
{
    for (const auto& c : children)
        if (same_name(c->name, wanted))
            return c.get();
    return nullptr;
}

Key* Key::child(const std::string& wanted)
{
    if (Key* found = find_child(wanted))
        return found;
    children.push_back(std::make_unique<Key>());
    // The first spelling stays: a later write that differs only in case finds this key and does
    // not rename it.
    children.back()->name = wanted;
    return children.back().get();
}

const Value* Key::find_value(const std::string& wanted) const
{
    if (wanted.empty() && !has_default)
        return nullptr;
    for (const Value& v : values)
        if (same_name(v.name, wanted))
            return &v;
    return nullptr;
}

void Key::set_value(Value value)
{
    // Must be read before the moves below, which may empty the name.
    if (value.name.empty())
        has_default = true;
    for (Value& v : values)
        if (same_name(v.name, value.name))
        {
            // Keeps the value's place in the list but takes over the new spelling, type and data.
            v = std::move(value);
            return;
        }
    values.push_back(std::move(value));
}

void Key::delete_value(const std::string& wanted)
{
    if (wanted.empty())
        has_default = false;
    values.erase(
        std::remove_if(values.begin(), values.end(), [&](const Value& v) { return same_name(v.name, wanted); }),
        values.end());
}

void Key::delete_child(const std::string& wanted)
{
    // Erasing the owning pointer destroys the whole subtree, so pointers to keys inside it must
    // not be used afterwards.
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&](const std::unique_ptr<Key>& c) { return same_name(c->name, wanted); }),
                   children.end());
}

std::vector<std::string> split_key_path(const std::string& path)
{
    return common::split(path, '\\');
}

} // namespace platform::win32::registry
