// Window classes: process-wide, names compared without case, one name per instance.
#include "common/strings.h"
#include "win32/kernel/last_error.h"
#include "win32/user/window_table.h"

#include <mutex>
#include <vector>

namespace platform::win32::user
{
namespace
{

struct ClassTable
{
    std::mutex mutex;
    std::vector<ClassRecord> classes;
    ATOM next_atom = 0xC000; // the range Windows gives registered classes
};

// Made on first use and never destroyed: exit-time destructors may still unregister.
ClassTable& table()
{
    static ClassTable* t = new ClassTable;
    return *t;
}

} // namespace

bool find_class(const char* name, HINSTANCE instance, ClassRecord* out)
{
    if (!name || IS_INTRESOURCE(name))
        return false;
    const std::string key = common::lower_case(name);
    ClassTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // A class of the given instance first, then one of any instance (Windows also finds global classes).
    for (int pass = 0; pass < 2; ++pass)
        for (const ClassRecord& c : t.classes)
            if (c.name == key && (pass == 1 || c.instance == instance))
            {
                if (out)
                    *out = c;
                return true;
            }
    return false;
}

} // namespace platform::win32::user

using namespace platform::win32;
using namespace platform::win32::user;

extern "C" ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpfnWndProc || !wc->lpszClassName ||
        IS_INTRESOURCE(wc->lpszClassName) || !wc->lpszClassName[0])
        return fail(ERROR_INVALID_PARAMETER, ATOM(0));
    ClassRecord record;
    record.name = platform::common::lower_case(wc->lpszClassName);
    record.instance = wc->hInstance;
    record.info = *wc;
    record.info.lpszClassName = nullptr; // the caller's string may go; the record keeps its own copy
    record.info.lpszMenuName = nullptr;
    ClassTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const ClassRecord& c : t.classes)
        if (c.name == record.name && c.instance == record.instance)
            return fail(ERROR_CLASS_ALREADY_EXISTS, ATOM(0));
    t.classes.push_back(record);
    return t.next_atom++;
}

extern "C" BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE instance)
{
    if (!name || IS_INTRESOURCE(name))
        return fail(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
    const std::string key = platform::common::lower_case(name);
    {
        ClassTable& t = table();
        std::lock_guard<std::mutex> lock(t.mutex);
        bool found = false;
        for (const ClassRecord& c : t.classes)
            found = found || (c.name == key && c.instance == instance);
        if (!found)
            return fail(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
    }
    if (!windows_where([&](const WindowRecord& w) { return w.class_name == key; }).empty())
        return fail(ERROR_CLASS_HAS_WINDOWS, FALSE);
    ClassTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (auto it = t.classes.begin(); it != t.classes.end(); ++it)
        if (it->name == key && it->instance == instance)
        {
            t.classes.erase(it);
            break;
        }
    return TRUE;
}
