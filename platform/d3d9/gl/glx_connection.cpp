// The device layer's own X connection: thread-safe opening, the window layer's error trap, GLX configuration and
// context.
#include "d3d9/gl/glx_connection.h"

#include "win32/user/window_bridge.h"

namespace platform::d3d9::gl
{

// Opens and closes the X connection through the window layer, traps X errors on it, and picks the
// frame buffer configuration and GL context for a device. The order is fixed: the connection comes
// first, then choose_config, whose result create_context needs. Both of these return null on
// failure and leave the cleanup of the connection to the caller.
Display* open_display()
{
    return static_cast<Display*>(platform::win32::open_x_connection(true));
}

void close_display(Display* display)
{
    platform::win32::close_x_connection(display);
}

void begin_error_trap(Display* display)
{
    platform::win32::begin_x_error_trap(display);
}

// True means that the window layer counted no X error since the trap began.
bool end_error_trap(Display* display)
{
    return platform::win32::end_x_error_trap(display) == 0;
}

// Returns null when the display has no GLX or nothing meets the minimum attributes; otherwise the
// cheapest candidate by the cost below.
GLXFBConfig choose_config(Display* display, int screen)
{
    int error_base = 0, event_base = 0;
    if (!glXQueryExtension(display, &error_base, &event_base))
        return nullptr;
    // Name and value pairs closed by a 0. The colour sizes are minimums, so deeper formats can
    // match too; double buffering is required because present swaps.
    const int attributes[] = {GLX_X_RENDERABLE,
                              1,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_X_VISUAL_TYPE,
                              GLX_TRUE_COLOR,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_DOUBLEBUFFER,
                              1,
                              0};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    if (!configs || count == 0)
    {
        // The array belongs to the caller even when it is empty.
        if (configs)
            XFree(configs);
        return nullptr;
    }
    // A full-screen device draws straight into the window, which then holds its depth buffer: prefer a window
    // with 24 depth bits, no stencil, no alpha (Direct3D's X8R8G8B8 reads a destination alpha of 1) and no
    // multisampling, on a 24-bit visual.
    GLXFBConfig chosen = configs[0];
    // Starts above any cost expected below. If no candidate has a visual, the first configuration
    // stays chosen.
    int best = 1 << 30;
    for (int i = 0; i < count; ++i)
    {
        int samples = 0, depth = 0, alpha = 0, stencil = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_SAMPLES, &samples);
        glXGetFBConfigAttrib(display, configs[i], GLX_DEPTH_SIZE, &depth);
        glXGetFBConfigAttrib(display, configs[i], GLX_ALPHA_SIZE, &alpha);
        glXGetFBConfigAttrib(display, configs[i], GLX_STENCIL_SIZE, &stencil);
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
        if (!visual)
            continue;
        // Depth 24 gives 0, 32 gives 8 and 16 gives 108: too little depth weighs far more than too
        // much.
        const int missing_depth = depth >= 24 ? depth - 24 : 100 + (24 - depth);
        // A 24-bit visual with depth 24, alpha 8, stencil 8 and no samples costs 16 + 8 = 24.
        // Depth 16 adds 432, another visual depth 500 and each sample 1000.
        int cost = samples * 1000 + (visual->depth == 24 ? 0 : 500) + missing_depth * 4 + alpha * 2 + stencil;
        XFree(visual);
        // On equal cost the earlier entry wins, keeping GLX's own sort order.
        if (cost < best)
        {
            best = cost;
            chosen = configs[i];
        }
    }
    // Frees only the list; the chosen handle stays valid.
    XFree(configs);
    return chosen;
}

// Tries the versions from newest to oldest and returns the first context granted, shared with no
// other and not yet current.
GLXContext create_context(Display* display, GLXFBConfig config)
{
    struct Version
    {
        int major, minor, profile;
    };
    const Version versions[] = {
        {4, 6, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB}, {4, 5, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB},
        {4, 5, GLX_CONTEXT_CORE_PROFILE_BIT_ARB},          {4, 3, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB},
        {4, 3, GLX_CONTEXT_CORE_PROFILE_BIT_ARB},          {3, 3, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB},
        {3, 3, GLX_CONTEXT_CORE_PROFILE_BIT_ARB}};
    // An extension entry point: the GLX dispatch library hands it out only by name.
    auto create = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (!create)
        return nullptr;
    for (const Version& v : versions)
    {
        const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                  v.major,
                                  GLX_CONTEXT_MINOR_VERSION_ARB,
                                  v.minor,
                                  GLX_CONTEXT_PROFILE_MASK_ARB,
                                  v.profile,
                                  0};
        GLXContext context = nullptr;
        // A refused version can raise an X error, which Xlib's default handler answers by ending
        // the process. The trap lets the loop go on, and the null context marks the refusal.
        without_x_errors(display, [&] { context = create(display, config, nullptr, 1, attributes); });
        if (context)
            return context;
    }
    return nullptr;
}

} // namespace platform::d3d9::gl
