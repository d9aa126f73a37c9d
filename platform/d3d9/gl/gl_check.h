// GL errors checked in debug builds: after the GL work of each backend entry, every pending error is reported with
// the entry's name and place. Builds with NDEBUG check nothing.
#pragma once

namespace platform::d3d9::gl
{

// Reads glGetError until it is clear and writes one stderr line per error; returns how many there were. Needs the
// context current.
int report_gl_errors(const char* entry, const char* file, int line);

} // namespace platform::d3d9::gl

#ifdef NDEBUG
#define PLATFORM_GL_CHECK(entry) ((void)0)
#else
#define PLATFORM_GL_CHECK(entry) ((void)::platform::d3d9::gl::report_gl_errors(entry, __FILE__, __LINE__))
#endif
