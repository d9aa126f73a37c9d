// Refusals of caller mistakes, told on standard error when PLATFORM_TRACE asks for them.
#pragma once

namespace platform::common
{

// True when PLATFORM_TRACE lists `module` or "all" (names separated by commas, e.g. "d3d9,d3dx9"). The variable is
// read once, on first use; any thread.
bool tracing(const char* module);

// Writes "platform: <module>: <function> refused: <why>" on standard error when tracing(module); otherwise nothing.
// `why` is a printf format. Never changes the last error. Any thread; lines are written whole.
void report_refusal(const char* module, const char* function, const char* why, ...)
    __attribute__((format(printf, 3, 4)));

} // namespace platform::common
