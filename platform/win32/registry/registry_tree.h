// The registry's in-memory tree and the .reg text that fills it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::win32::registry
{

struct Value
{
    std::string name;          // as written; compared without regard to ASCII case
    uint32_t type = 0;         // REG_SZ, REG_DWORD, ...
    std::vector<uint8_t> data; // text with its terminating zero, so sizes are Windows-like
};

struct Key
{
    std::string name;
    std::vector<std::unique_ptr<Key>> children; // in the order the keys were first written
    std::vector<Value> values;
    bool has_default = false; // the unnamed value exists only when set

    Key* find_child(const std::string& child) const;
    Key* child(const std::string& child); // found or made
    const Value* find_value(const std::string& value) const;
    void set_value(Value value);
    void delete_value(const std::string& value);
    void delete_child(const std::string& child);
};

// The two real roots; HKEY_CLASSES_ROOT is a view of both.
struct Tree
{
    Key current_user;
    Key local_machine;
};

// Splits a key path at backslashes, dropping empty parts.
std::vector<std::string> split_key_path(const std::string& path);

// Applies the text of a .reg file (UTF-8 or UTF-16LE with a byte-order mark) to the tree. Lines that cannot be read
// are reported on stderr with source and line number and skipped; false when the text is not a registry file.
// `%NAME%` in text values is replaced by the environment variable NAME when it is set, so a committed file can name
// folders relative to an installation without machine paths.
bool apply_reg_text(Tree& tree, const std::string& text, const std::string& source);

// Quotes a text for a .reg file line: backslash and double quote escaped.
std::string reg_quote(const std::string& text);

} // namespace platform::win32::registry
