// What other layer modules need of the registry: texts and subkey lists, without handles.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace platform::win32::registry
{

// A REG_SZ or REG_EXPAND_SZ value without its terminating zero; false when the key or value is missing or not text.
bool read_text(HKEY root, const std::string& key, const std::string& value, std::string* out);

// The names of key's subkeys in the order they were first written; empty when key is missing.
std::vector<std::string> subkey_names(HKEY root, const std::string& key);

// The registry is filled once per process on first use. Tests that switch PLATFORM_REGISTRY between fixtures call
// this to read the defaults and files again; keys opened before keep answering from the new tree.
void reload();

} // namespace platform::win32::registry
