// The device's surface: its own X connection, a GLX child window inside the device window (found through the window
// layer's bridge), the GL context, the back buffer's frame buffer and the blit that presents it.
#include "d3d9/gl/gl_check.h"
#include "d3d9/gl/gl_context.h"
#include "d3d9/gl/glx_connection.h"
#include "win32/user/window_bridge.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform::d3d9::backend
{
namespace
{

// Closes whatever a context creation made before it failed; a context of another device current on this thread
// stays current.
void abandon(Context* context)
{
    destroy_context(context, false);
}

bool has_clip_control()
{
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major > 4 || (major == 4 && minor >= 5))
        return true;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        if (std::strcmp((const char*)glGetStringi(GL_EXTENSIONS, (GLuint)i), "GL_ARB_clip_control") == 0)
            return true;
    return false;
}

// Follows the device window's size and notices its destruction.
void process_x_events(Context& c)
{
    while (c.display && XPending(c.display) > 0)
    {
        XEvent event;
        XNextEvent(c.display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == c.parent)
        {
            if (event.xconfigure.width != c.window_width || event.xconfigure.height != c.window_height)
            {
                c.window_width = event.xconfigure.width;
                c.window_height = event.xconfigure.height;
                if (c.window_alive)
                    XResizeWindow(c.display, c.child, (unsigned)std::max(1, c.window_width),
                                  (unsigned)std::max(1, c.window_height));
            }
        }
        else if (event.type == DestroyNotify &&
                 (event.xdestroywindow.window == c.child || event.xdestroywindow.window == c.parent))
        {
            c.window_alive = false;
        }
    }
}

} // namespace

Context* create_context(HWND window, bool full_screen, int* window_width, int* window_height)
{
    Context* context = nullptr;
    try
    {
        context = new Context;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    Context& c = *context;
    c.display = gl::open_display();
    if (!c.display)
    {
        abandon(context);
        return nullptr;
    }
    // The window layer knows the X window behind an HWND (its own windows and foreign ones alike).
    c.parent = (Window)platform::win32::x_window_of(window);
    if (!c.parent)
    {
        abandon(context);
        return nullptr;
    }
    {
        auto alive = c.window_alive_flag;
        platform::win32::add_destroy_listener(window, [alive] { alive->store(false); });
    }

    XWindowAttributes attributes{};
    int status = 0;
    if (!gl::without_x_errors(c.display, [&] { status = XGetWindowAttributes(c.display, c.parent, &attributes); }) ||
        !status)
    {
        abandon(context);
        return nullptr;
    }
    int screen = XScreenNumberOfScreen(attributes.screen);
    c.window_width = attributes.width;
    c.window_height = attributes.height;
    c.copy_present = platform::win32::window_inside_foreign_window(window);
    if (full_screen)
    {
        // Full screen: the device window covers the screen, on top. The display mode stays as it is. Under a
        // screen-saver host the screen is the host's window, and the window layer says what size that gave.
        c.window_width = DisplayWidth(c.display, screen);
        c.window_height = DisplayHeight(c.display, screen);
        if (platform::win32::make_window_cover_screen(window))
            platform::win32::window_client_size(window, &c.window_width, &c.window_height);
        else
        {
            // Not a top-level window of the layer (a foreign window): cover the screen directly.
            gl::without_x_errors(c.display, [&] {
                XMoveResizeWindow(c.display, c.parent, 0, 0, (unsigned)c.window_width, (unsigned)c.window_height);
                XRaiseWindow(c.display, c.parent);
            });
        }
    }

    GLXFBConfig config = gl::choose_config(c.display, screen);
    XVisualInfo* visual = config ? glXGetVisualFromFBConfig(c.display, config) : nullptr;
    if (config)
        glXGetFBConfigAttrib(c.display, config, GLX_DEPTH_SIZE, &c.window_depth_bits);
    if (!visual)
    {
        abandon(context);
        return nullptr;
    }
    // A child of our own visual inside the device window, so that any window (one of ours, a foreign preview
    // host) can be drawn into. It selects no input, so keys and the mouse still reach the device window.
    XSetWindowAttributes child_attributes{};
    c.colormap = XCreateColormap(c.display, RootWindow(c.display, screen), visual->visual, AllocNone);
    child_attributes.colormap = c.colormap;
    child_attributes.border_pixel = 0;
    child_attributes.background_pixmap = 0;
    child_attributes.event_mask = StructureNotifyMask;
    bool made = gl::without_x_errors(c.display, [&] {
        c.child = XCreateWindow(c.display, c.parent, 0, 0, (unsigned)std::max(1, c.window_width),
                                (unsigned)std::max(1, c.window_height), 0, visual->depth, InputOutput, visual->visual,
                                CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &child_attributes);
        XSelectInput(c.display, c.parent, StructureNotifyMask);
        XMapWindow(c.display, c.child);
        if (c.copy_present)
        {
            c.own_drawable = XCreateWindow(c.display, RootWindow(c.display, screen), 0, 0, 1, 1, 0, visual->depth,
                                           InputOutput, visual->visual, CWColormap | CWBorderPixel, &child_attributes);
            c.gc = XCreateGC(c.display, c.child, 0, nullptr);
        }
    });
    c.visual = visual->visual;
    c.depth = visual->depth;
    XFree(visual);
    if (!made || !c.child || (c.copy_present && (!c.own_drawable || !c.gc)))
    {
        abandon(context);
        return nullptr;
    }
    c.window_alive = true;

    c.glx = gl::create_context(c.display, config);
    if (!c.glx || !glXMakeCurrent(c.display, c.copy_present ? c.own_drawable : c.child, c.glx))
    {
        abandon(context);
        return nullptr;
    }
    c.clip_control = has_clip_control();
    if (c.clip_control)
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    GLint max_texture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    c.max_texture_size = max_texture > 0 ? (DWORD)max_texture : 2048;
    PLATFORM_GL_CHECK("create_context");
    *window_width = c.window_width;
    *window_height = c.window_height;
    return context;
}

namespace
{

// The off-screen back buffer: RGB colour, 24-bit depth with stencil; left bound. False when GL refuses it.
bool make_frame_buffer(Context& c)
{
    glGenRenderbuffers(1, &c.colour_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, c.colour_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, (GLsizei)c.bb_width, (GLsizei)c.bb_height);
    glGenRenderbuffers(1, &c.depth_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, c.depth_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)c.bb_width, (GLsizei)c.bb_height);
    glGenFramebuffers(1, &c.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c.colour_rb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, c.depth_rb);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// From the window's back buffer to a frame buffer of our own, with the picture drawn so far: the window no longer
// has the back buffer's size, or is gone. Depth starts at 1 (the two depth formats differ, and every frame clears
// it anyway).
void leave_window(Context& c)
{
    c.direct = false;
    const bool made = make_frame_buffer(c);
    if (made && c.window_alive)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.fbo);
        glBlitFramebuffer(0, 0, (GLint)c.bb_width, (GLint)c.bb_height, 0, 0, (GLint)c.bb_width, (GLint)c.bb_height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
    GLboolean depth_writes = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDepthMask(depth_writes);
}

} // namespace

bool create_back_buffer(Context* context, UINT width, UINT height)
{
    Context& c = *context;
    c.bb_width = width;
    c.bb_height = height;
    // A back buffer of the window's size is the window's own (a full-screen device): Present then only swaps, with
    // no copy of the picture. Any other size is an off-screen frame buffer presented by a (scaling) blit.
    c.direct = !c.copy_present && c.window_width > 0 && (UINT)c.window_width == width &&
               (UINT)c.window_height == height && c.window_depth_bits >= 16;
    if (c.direct)
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    else if (!make_frame_buffer(c))
        return false;

    // Direct3D's front faces are clockwise on screen; the image is not flipped, so they are clockwise in GL too.
    glFrontFace(GL_CW);
    glDisable(GL_DITHER);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_MULTISAMPLE);
    glGenVertexArrays(1, &c.vao);
    glBindVertexArray(c.vao);
    glGenSamplers(1, &c.sampler);
    glBindSampler(0, c.sampler);
    glActiveTexture(GL_TEXTURE0);
    glGenBuffers(1, &c.user_vbo);
    glGenBuffers(1, &c.user_ibo);

    c.screen_program = link_screen_program(&c.screen_size_location, &c.screen_textured_location);
    if (!c.screen_program)
        return false;

    glViewport(0, 0, (GLsizei)width, (GLsizei)height);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    forget_bindings(context);
    PLATFORM_GL_CHECK("create_back_buffer");
    return true;
}

void destroy_context(Context* context, bool on_owner_thread)
{
    Context& c = *context;
    if (c.display)
    {
        if (c.glx)
        {
            if (on_owner_thread)
                glXMakeCurrent(c.display, 0, nullptr);
            glXDestroyContext(c.display, c.glx);
            c.glx = nullptr;
        }
        // The context took every GL object with it.
        c.ff_cache.forget();
        gl::without_x_errors(c.display, [&] {
            if (c.child && c.window_alive)
                XDestroyWindow(c.display, c.child);
            if (c.own_drawable)
                XDestroyWindow(c.display, c.own_drawable);
            if (c.gc)
                XFreeGC(c.display, c.gc);
            if (c.colormap)
                XFreeColormap(c.display, c.colormap);
        });
        gl::close_display(c.display);
    }
    delete context;
}

namespace
{

// The copy road's picture at the window's size, top row first, in the child window's 32-bit pixels.
bool copy_to_window(Context& c)
{
    if (c.present_width != c.window_width || c.present_height != c.window_height)
    {
        if (!c.present_fbo)
        {
            glGenFramebuffers(1, &c.present_fbo);
            glGenRenderbuffers(1, &c.present_rb);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, c.present_rb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, c.window_width, c.window_height);
        glBindFramebuffer(GL_FRAMEBUFFER, c.present_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c.present_rb);
        c.present_width = c.window_width;
        c.present_height = c.window_height;
        c.present_pixels.resize(size_t(c.window_width) * size_t(c.window_height));
    }
    // Upside down into the window-sized buffer, so that the rows read back come top row first, as X wants them.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, c.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.present_fbo);
    const bool same = (UINT)c.window_width == c.bb_width && (UINT)c.window_height == c.bb_height;
    glBlitFramebuffer(0, 0, (GLint)c.bb_width, (GLint)c.bb_height, 0, c.window_height, c.window_width, 0,
                      GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, c.present_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, c.window_width, c.window_height, GL_BGRA, GL_UNSIGNED_BYTE, c.present_pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);

    XImage* image = XCreateImage(c.display, c.visual, (unsigned)c.depth, ZPixmap, 0,
                                 reinterpret_cast<char*>(c.present_pixels.data()), (unsigned)c.window_width,
                                 (unsigned)c.window_height, 32, c.window_width * 4);
    if (!image)
        return true;
    image->byte_order = LSBFirst; // GL_BGRA bytes are 0xAARRGGBB read least significant byte first
    const bool put = gl::without_x_errors(c.display, [&] {
        XPutImage(c.display, c.child, c.gc, image, 0, 0, 0, 0, (unsigned)c.window_width, (unsigned)c.window_height);
    });
    image->data = nullptr; // the pixels are ours
    XDestroyImage(image);
    return put;
}

} // namespace

void present(Context* context)
{
    Context& c = *context;
    process_x_events(c);
    if (!c.window_alive_flag->load())
        c.window_alive = false;
    // A window resized or gone no longer holds the back buffer: from this picture on, it is our own frame buffer.
    if (c.direct && (!c.window_alive || (UINT)c.window_width != c.bb_width || (UINT)c.window_height != c.bb_height))
        leave_window(c);
    if (c.window_alive && c.window_width > 0 && c.window_height > 0 && c.copy_present)
    {
        // A window that is gone takes no more pictures: its X error is the last one.
        if (!copy_to_window(c))
            c.window_alive = false;
        PLATFORM_GL_CHECK("present");
    }
    else if (c.direct)
    {
        glXSwapBuffers(c.display, c.child);
        PLATFORM_GL_CHECK("present");
    }
    else if (c.window_alive && c.window_width > 0 && c.window_height > 0)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, c.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool same = (UINT)c.window_width == c.bb_width && (UINT)c.window_height == c.bb_height;
        glBlitFramebuffer(0, 0, (GLint)c.bb_width, (GLint)c.bb_height, 0, 0, c.window_width, c.window_height,
                          GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
        glXSwapBuffers(c.display, c.child);
        glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
        PLATFORM_GL_CHECK("present");
    }
}

} // namespace platform::d3d9::backend
