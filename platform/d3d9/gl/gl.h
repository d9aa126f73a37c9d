// OpenGL and GLX declarations for the device. The GL dispatch library exports every entry point, and calls
// resolve through the context current on the calling thread.
#pragma once

// First, so that the Win32 calling-convention macros are the ones GL's headers find already defined.
#include <windows.h>

#ifndef GLX_GLXEXT_PROTOTYPES
#define GLX_GLXEXT_PROTOTYPES 1
#endif
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <GL/glxext.h>

// Xlib defines these as macros; they collide with Win32 names used throughout the layer.
#undef None
#undef Bool
#undef Status
#undef Success
#undef Always
