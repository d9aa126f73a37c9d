// GTK belongs to the main thread: nothing in the layer calls GTK on any other. Work that another thread needs done
// with GTK (a message box from the engine thread) is queued here; the main thread runs it inside the layer's waits
// and inside the dialog's GTK loop.
#pragma once

#include <functional>

namespace platform::win32
{

// True on the process's initial thread.
bool is_main_thread();

// Runs task on the main thread and returns when it has run. On the main thread it runs at once.
// Another thread blocks until the main thread serves the queue (in WaitForSingleObject, a modal loop).
void run_on_ui_thread(const std::function<void()>& task);

// Runs every queued task; called by the main thread wherever it waits. Returns how many ran.
int serve_ui_tasks();

// Waits up to timeout_ms for a task to be queued (or the condition to be poked), then serves the queue.
// The main thread's blocking waits loop on this instead of sleeping blind.
int wait_and_serve_ui_tasks(int timeout_ms);

// True when tasks wait for the main thread.
bool ui_tasks_waiting();

// Wakes a main thread blocked in wait_and_serve_ui_tasks, so that it can re-check what it is waiting for.
void poke_ui_thread();

// Called, on the queuing thread, whenever a task is queued or the main thread is poked: a toolkit loop that the
// main thread blocks in (the dialog's) installs its own wake-up here. Null removes it.
void set_ui_thread_waker(void (*waker)());

} // namespace platform::win32
