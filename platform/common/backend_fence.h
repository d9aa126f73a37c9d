// Included by the build ahead of every layer file: a backend library's header included outside the backend folder
// that may see it fails to compile, even for libraries whose headers sit on the compiler's default path (X11, GL,
// libjpeg…). Each backend target defines PLATFORM_SEES_<LIBRARY> for the libraries it may include; the fence
// poisons one name that each other library's header declares, so the stray include itself is the error.
#pragma once

#ifndef PLATFORM_SEES_X11
#pragma GCC poison XOpenDisplay
#endif
#ifndef PLATFORM_SEES_GL
#pragma GCC poison glClear glXCreateContext
#endif
#ifndef PLATFORM_SEES_GTK
#pragma GCC poison gtk_init gdk_display_get_default
#endif
#ifndef PLATFORM_SEES_GLIB
#pragma GCC poison g_malloc g_file_new_for_path gdk_pixbuf_new_from_file
#endif
#ifndef PLATFORM_SEES_PANGO
#pragma GCC poison pango_layout_new cairo_create
#endif
#ifndef PLATFORM_SEES_BULLET
#pragma GCC poison btDiscreteDynamicsWorld
#endif
#ifndef PLATFORM_SEES_JPEG
#pragma GCC poison jpeg_read_header
#endif
#ifndef PLATFORM_SEES_PNG
#pragma GCC poison png_create_read_struct uncompress
#endif
#ifndef PLATFORM_SEES_GLSLANG
#pragma GCC poison ShInitialize
#endif
#ifndef PLATFORM_SEES_SPIRV_CROSS
#pragma GCC poison CompilerGLSL spvc_context_create
#endif
