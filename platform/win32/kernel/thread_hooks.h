// What other layer modules run when a thread made by CreateThread ends, before its handle is signalled
// (the window module completes pending sends and destroys the thread's windows there).
#pragma once

namespace platform::win32
{

using ThreadExitHook = void (*)();

// Registers hook to run on every ending CreateThread thread, in registration order. Safe from any thread.
void add_thread_exit_hook(ThreadExitHook hook);

} // namespace platform::win32
