#include "d3d9/gl/glx_connection.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::d3d9::gl {

namespace {

std::mutex g_quiet_mutex;
std::vector<Display*> g_quiet_displays;
Display* g_trapped_display = nullptr;
bool g_trapped_error = false;
XErrorHandler g_previous_handler = nullptr;
std::once_flag g_handler_once;

int on_x_error(Display* display, XErrorEvent* event)
{
    {
        std::lock_guard<std::mutex> lock(g_quiet_mutex);
        if (display == g_trapped_display)
        {
            g_trapped_error = true;
            return 0;
        }
        if (std::find(g_quiet_displays.begin(), g_quiet_displays.end(), display) != g_quiet_displays.end())
            return 0;
    }
    return g_previous_handler ? g_previous_handler(display, event) : 0;
}

void install_handler()
{
    std::call_once(g_handler_once, [] { g_previous_handler = XSetErrorHandler(on_x_error); });
}

} // namespace

Display* open_display()
{
    static std::once_flag threads_once;
    std::call_once(threads_once, [] { XInitThreads(); });
    install_handler();
    return XOpenDisplay(nullptr);
}

void register_quiet_display(Display* display)
{
    install_handler();
    std::lock_guard<std::mutex> lock(g_quiet_mutex);
    g_quiet_displays.push_back(display);
}

void unregister_quiet_display(Display* display)
{
    std::lock_guard<std::mutex> lock(g_quiet_mutex);
    g_quiet_displays.erase(std::remove(g_quiet_displays.begin(), g_quiet_displays.end(), display),
                           g_quiet_displays.end());
}

void begin_error_trap(Display* display)
{
    XSync(display, 0);
    std::lock_guard<std::mutex> lock(g_quiet_mutex);
    g_trapped_display = display;
    g_trapped_error = false;
}

bool end_error_trap(Display* display)
{
    XSync(display, 0);
    std::lock_guard<std::mutex> lock(g_quiet_mutex);
    bool ok = !g_trapped_error;
    g_trapped_display = nullptr;
    g_trapped_error = false;
    return ok;
}

GLXFBConfig choose_config(Display* display, int screen)
{
    int error_base = 0, event_base = 0;
    if (!glXQueryExtension(display, &error_base, &event_base))
        return nullptr;
    const int attributes[] = {GLX_X_RENDERABLE, 1, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                              GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                              GLX_DOUBLEBUFFER, 1, 0};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    if (!configs || count == 0)
    {
        if (configs)
            XFree(configs);
        return nullptr;
    }
    // The window needs no depth or multisampling of its own (the back buffer is an off-screen frame buffer), so
    // prefer the plainest configuration.
    GLXFBConfig chosen = configs[0];
    int best = 1 << 30;
    for (int i = 0; i < count; ++i)
    {
        int samples = 0, depth = 0, alpha = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_SAMPLES, &samples);
        glXGetFBConfigAttrib(display, configs[i], GLX_DEPTH_SIZE, &depth);
        glXGetFBConfigAttrib(display, configs[i], GLX_ALPHA_SIZE, &alpha);
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
        if (!visual)
            continue;
        int cost = samples * 1000 + depth + alpha + (visual->depth == 24 ? 0 : 500);
        XFree(visual);
        if (cost < best)
        {
            best = cost;
            chosen = configs[i];
        }
    }
    XFree(configs);
    return chosen;
}

GLXContext create_context(Display* display, GLXFBConfig config)
{
    struct Version
    {
        int major, minor, profile;
    };
    const Version versions[] = {{4, 6, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB},
                                {4, 5, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB},
                                {4, 5, GLX_CONTEXT_CORE_PROFILE_BIT_ARB},
                                {4, 3, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB},
                                {4, 3, GLX_CONTEXT_CORE_PROFILE_BIT_ARB},
                                {3, 3, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB},
                                {3, 3, GLX_CONTEXT_CORE_PROFILE_BIT_ARB}};
    // An extension entry point: the GLX dispatch library hands it out only by name.
    auto create = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (!create)
        return nullptr;
    for (const Version& v : versions)
    {
        const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, v.major, GLX_CONTEXT_MINOR_VERSION_ARB, v.minor,
                                  GLX_CONTEXT_PROFILE_MASK_ARB, v.profile, 0};
        GLXContext context = nullptr;
        without_x_errors(display, [&] { context = create(display, config, nullptr, 1, attributes); });
        if (context)
            return context;
    }
    return nullptr;
}

} // namespace platform::d3d9::gl
