// RegOpenKeyExA, RegQueryValueExA and RegCloseKey over the tree, filled once from the defaults and the .reg files.
#include "common/handle_table.h"
#include "common/no_exceptions.h"
#include "common/regular_file.h"
#include "common/strings.h"
#include "win32/kernel/last_error.h"
#include "win32/kernel/module_path.h"
#include "win32/registry/linux_desktop.h"
#include "win32/registry/registry.h"
#include "win32/registry/registry_tree.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace platform::win32::registry
{
namespace
{

// Answers registry look-ups from one process-wide tree that is built on first use. A call turns
// its handle into a root and a path, adds the subkey, and resolves the result against the tree
// while holding the registry lock. Open handles store paths and not pointers into the tree, which
// is why reload can swap the tree under them. The exported functions wrap open_key and query_value
// so that failures come back as error codes, while read_text and subkey_names serve other modules
// without opening handles.
enum class Root
{
    CurrentUser,
    LocalMachine,
    ClassesRoot
};

// The full path from the root, not just the part given at opening. Opening "Software" and then
// "Classes" below it stores both names.
struct OpenKey
{
    Root root;
    std::vector<std::string> path;
};

struct Registry
{
    std::mutex lock;            // guards tree; taken before the open keys' own lock, never after it
    std::unique_ptr<Tree> tree; // null until first read
    common::HandleTable<HKEY, OpenKey> open_keys{common::kRegistryKeys};
};

Registry& registry()
{
    // The object is never deleted, so calls made while the process shuts down still find a live
    // lock and table.
    static Registry* r = new Registry;
    return *r;
}

// The most a .reg file may hold; a whole exported Windows registry is about a tenth of it.
constexpr size_t kMaxRegBytes = size_t(256) << 20;

// A .reg file's bytes; a name that is no regular file (a FIFO, a folder) is not read, and never waited for.
std::string read_whole_file(const std::string& path, bool* ok)
{
    std::string text;
    *ok = common::read_regular_file(path, kMaxRegBytes, text);
    return text;
}

// Builds a complete tree without touching the shared one. Order decides who wins: the defaults
// come first, then the files from left to right, and each can replace or delete what came before.
std::unique_ptr<Tree> load_tree()
{
    auto tree = std::make_unique<Tree>();
    apply_reg_text(*tree, default_registry_text(), "built-in defaults");
    const char* files = std::getenv("PLATFORM_REGISTRY");
    // When the variable is set, even to an empty text, the user's own registry.reg is not read.
    if (files)
    {
        for (const std::string& path : common::split(files, ':'))
        {
            bool ok = false;
            std::string text = read_whole_file(path, &ok);
            if (!ok)
                std::fprintf(stderr, "registry: cannot read %s (named in PLATFORM_REGISTRY)\n", path.c_str());
            else
                apply_reg_text(*tree, text, path);
        }
    }
    else
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        std::string folder = config && *config ? config : std::string(home ? home : "") + "/.config";
        bool ok = false;
        std::string user_file = folder + "/" + program_name() + "/registry.reg";
        std::string text = read_whole_file(user_file, &ok);
        // The user's file is optional, so failing to read it is not reported, unlike a file named
        // in PLATFORM_REGISTRY.
        if (ok)
            apply_reg_text(*tree, text, user_file);
    }
    return tree;
}

// The caller must hold r.lock. The first caller does all the file reading under it; if loading
// throws, the tree stays null and the next call tries again.
Tree& tree_locked(Registry& r)
{
    if (!r.tree)
        r.tree = load_tree();
    return *r.tree;
}

// Looks up without creating anything. An empty path gives the starting key itself.
Key* walk(Key* key, const std::vector<std::string>& path)
{
    for (const std::string& part : path)
    {
        if (!key)
            return nullptr;
        key = key->find_child(part);
    }
    return key;
}

// The key a root and path name; HKEY_CLASSES_ROOT prefers the user's classes over the machine's.
Key* resolve(Tree& tree, Root root, const std::vector<std::string>& path)
{
    switch (root)
    {
    case Root::CurrentUser:
        return walk(&tree.current_user, path);
    case Root::LocalMachine:
        return walk(&tree.local_machine, path);
    case Root::ClassesRoot: {
        std::vector<std::string> user = {"Software", "Classes"};
        user.insert(user.end(), path.begin(), path.end());
        // The first key found answers alone: when the user's classes hold .txt, values and subkeys
        // of the machine's .txt are not mixed in.
        if (Key* k = walk(&tree.current_user, user))
            return k;
        std::vector<std::string> machine = {"SOFTWARE", "Classes"};
        machine.insert(machine.end(), path.begin(), path.end());
        return walk(&tree.local_machine, machine);
    }
    }
    return nullptr;
}

// The root and path of a predefined or opened key; false for anything else.
bool key_location(Registry& r, HKEY key, OpenKey* out)
{
    if (key == HKEY_CURRENT_USER)
        *out = {Root::CurrentUser, {}};
    else if (key == HKEY_LOCAL_MACHINE)
        *out = {Root::LocalMachine, {}};
    else if (key == HKEY_CLASSES_ROOT)
        *out = {Root::ClassesRoot, {}};
    else
    {
        // Works on a copy of the entry, so the caller can extend the path without changing the
        // open key.
        std::optional<OpenKey> opened = r.open_keys.copy(key);
        if (!opened)
            return false;
        *out = std::move(*opened);
    }
    return true;
}

// The caller must hold r.lock, and the result points into the tree, so it may be used only until
// the lock is released. error is set on every path. A null name means the unnamed value.
const Value* find_value_locked(Registry& r, HKEY key, const std::string& sub, const char* name, LONG* error)
{
    OpenKey where;
    if (!key_location(r, key, &where))
    {
        *error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    for (const std::string& part : split_key_path(sub))
        where.path.push_back(part);
    Key* k = resolve(tree_locked(r), where.root, where.path);
    // A missing key and a missing value give the same error. An open key whose path is gone after
    // a reload therefore answers "not found" instead of "invalid handle".
    const Value* v = k ? k->find_value(name ? name : "") : nullptr;
    *error = v ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    return v;
}

} // namespace

bool read_text(HKEY root, const std::string& key, const std::string& value, std::string* out)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    LONG error;
    const Value* v = find_value_locked(r, root, key, value.c_str(), &error);
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ))
        return false;
    out->assign(v->data.begin(), v->data.end());
    // Cuts at the first zero, which removes the stored terminator and whatever might follow it.
    size_t zero = out->find('\0');
    if (zero != std::string::npos)
        out->resize(zero);
    return true;
}

std::vector<std::string> subkey_names(HKEY root, const std::string& key)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    std::vector<std::string> names;
    OpenKey where;
    if (!key_location(r, root, &where))
        return names;
    for (const std::string& part : split_key_path(key))
        where.path.push_back(part);
    // The names are copied out while the lock is held, so the list stays usable after a reload. An
    // unknown root gives an empty list too.
    if (Key* k = resolve(tree_locked(r), where.root, where.path))
        for (const auto& c : k->children)
            names.push_back(c->name);
    return names;
}

void reload()
{
    Registry& r = registry();
    // Loads before taking the lock, so other threads keep reading the old tree meanwhile, and a
    // load that throws leaves that tree in place.
    std::unique_ptr<Tree> fresh = load_tree();
    std::lock_guard<std::mutex> guard(r.lock);
    r.tree = std::move(fresh);
}

} // namespace platform::win32::registry

using namespace platform::win32::registry;

static LONG open_key(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    (void)ulOptions;
    (void)samDesired; // read-only registry: every access is a read
    // Once this check is passed, the result is cleared before anything can fail, so the caller
    // finds a null handle after an error.
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    OpenKey where;
    if (!key_location(r, hKey, &where))
        return ERROR_INVALID_HANDLE;
    // A null or empty subkey opens the same key again under a handle of its own, which needs its
    // own RegCloseKey.
    std::string sub = lpSubKey ? lpSubKey : "";
    if (!sub.empty() && sub[0] == '\\')
        return ERROR_FILE_NOT_FOUND; // Windows refuses a leading backslash too
    for (const std::string& part : split_key_path(sub))
        where.path.push_back(part);
    // Must come before the path is moved into the table. Existence is checked only here; each
    // later query resolves the path afresh.
    if (!resolve(tree_locked(r), where.root, where.path))
        return ERROR_FILE_NOT_FOUND;
    HKEY opened = r.open_keys.add(std::move(where));
    if (!opened)
        return ERROR_NOT_ENOUGH_MEMORY;
    *phkResult = opened;
    return ERROR_SUCCESS;
}

extern "C" LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    // Keeps C++ exceptions from leaving a function that callers use through a C interface; running
    // out of memory gets its own error code.
    return platform::common::without_exceptions(
        [&] { return open_key(hKey, lpSubKey, ulOptions, samDesired, phkResult); },
        [&](bool out_of_memory) { return LONG(out_of_memory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_DATA); });
}

// Gives type, size and data in one call, or just the size when lpData is null, so a caller can ask
// first and allocate after.
static LONG query_value(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                        LPDWORD lpcbData)
{
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    LONG error;
    const Value* v = find_value_locked(r, hKey, "", lpValueName, &error);
    if (!v)
        return error;
    if (lpType)
        *lpType = v->type;
    // The size includes the terminating zero of a text: "58 110 165" counts 11 bytes. With a
    // buffer of 10, nothing is copied, 11 is reported and the result is ERROR_MORE_DATA.
    DWORD size = DWORD(v->data.size());
    if (!lpcbData)
        return ERROR_SUCCESS;
    if (lpData)
    {
        if (*lpcbData < size)
        {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        // An empty vector may have a null data pointer, which must not be passed to memcpy even
        // for zero bytes.
        if (size)
            std::memcpy(lpData, v->data.data(), size);
    }
    *lpcbData = size;
    return ERROR_SUCCESS;
}

extern "C" LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                        LPBYTE lpData, LPDWORD lpcbData)
{
    return platform::common::without_exceptions(
        [&] { return query_value(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData); },
        [&](bool out_of_memory) { return LONG(out_of_memory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_DATA); });
}

extern "C" LONG WINAPI RegCloseKey(HKEY hKey)
{
    // The predefined roots are constants and have no entry in the table, so closing them succeeds
    // and changes nothing; they stay usable.
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    // Takes no registry lock, since the tree is not touched and the table has its own.
    return registry().open_keys.remove(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
