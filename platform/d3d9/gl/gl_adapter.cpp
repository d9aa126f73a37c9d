// The Direct3D object's display connection and the probe that checks a GL context can be made on it.
#include "d3d9/gl/gl_context.h"
#include "d3d9/gl/glx_connection.h"

#include <new>

namespace platform::d3d9::backend
{
namespace
{

// Asks a throw-away context on an unmapped window for the limits the capabilities report; false when no context
// of the needed level can be made.
bool probe_gl(Display* display, DWORD& max_texture_size)
{
    int screen = DefaultScreen(display);
    GLXFBConfig config = gl::choose_config(display, screen);
    if (!config)
        return false;
    GLXContext context = gl::create_context(display, config);
    if (!context)
        return false;
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    bool ok = false;
    if (visual)
    {
        Window root = RootWindow(display, screen);
        XSetWindowAttributes attributes{};
        attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        attributes.border_pixel = 0;
        Window window = XCreateWindow(display, root, 0, 0, 1, 1, 0, visual->depth, InputOutput, visual->visual,
                                      CWColormap | CWBorderPixel, &attributes);
        if (glXMakeCurrent(display, window, context))
        {
            GLint size = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
            if (size > 0)
                max_texture_size = (DWORD)size;
            glXMakeCurrent(display, 0, nullptr);
            ok = true;
        }
        XDestroyWindow(display, window);
        XFreeColormap(display, attributes.colormap);
        XFree(visual);
    }
    glXDestroyContext(display, context);
    XSync(display, 0);
    return ok;
}

} // namespace

Adapter* open_adapter()
{
    Display* display = gl::open_display();
    if (!display)
        return nullptr;
    auto* adapter = new (std::nothrow) Adapter;
    if (!adapter)
    {
        gl::close_display(display);
        return nullptr;
    }
    const int screen = DefaultScreen(display);
    adapter->width = (UINT)DisplayWidth(display, screen);
    adapter->height = (UINT)DisplayHeight(display, screen);
    const bool usable = probe_gl(display, adapter->max_texture_size);
    // The connection has answered all the adapter is asked: closed now, the driver's state for it goes while the
    // program starts, not while the user waits for the screen saver to end.
    gl::close_display(display);
    if (!usable)
    {
        close_adapter(adapter);
        return nullptr;
    }
    return adapter;
}

void close_adapter(Adapter* adapter)
{
    delete adapter;
}

void screen_size(const Adapter* adapter, UINT* width, UINT* height)
{
    *width = adapter->width;
    *height = adapter->height;
}

DWORD adapter_max_texture_size(const Adapter* adapter)
{
    return adapter->max_texture_size;
}

} // namespace platform::d3d9::backend
