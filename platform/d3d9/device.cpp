/*
 * Implements a Direct3D 9 device on top of an OpenGL context drawing into an X11 child window.
 * Setters record state in shadow copies, with dirty flags and a uniform generation marking what
 * changed; prepare_draw then brings GL in line just before a draw, using a cached fixed-function
 * program or an override. Drawing goes to an off-screen framebuffer of the back-buffer size, which
 * Present blits to the window. Code that changes GL directly has to mark the matching cached state
 * stale afterwards. Names given to the defer_delete methods wait in a locked queue until
 * flush_deferred runs with the context current.
 */
#include "d3d9/device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "d3d9/capture.h"
#include "d3d9/caps.h"
#include "d3d9/direct3d.h"
#include "d3d9/gl/ff_program.h"
#include "d3d9/matrix4.h"
#include "d3d9/resources.h"
#include "win32/user/window_bridge.h"

namespace platform::d3d9 {

namespace {

// Downward shift, in pixels, that maps Direct3D's pixel centres onto GL's (see upload_fixed_function_uniforms).
constexpr float kPixelOffsetY = 0.5f - 1.0f / 128.0f;

// Render states are DWORDs, so float-valued ones are stored by bit pattern: 1.0f becomes
// 0x3F800000. Copying the bytes does this without breaking the aliasing rules.
DWORD float_bits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// Undoes float_bits for states such as the mipmap LOD bias. A numeric cast would turn 0x3F800000
// into 1065353216 instead of 1.0.
float bits_float(DWORD d)
{
    float f;
    std::memcpy(&f, &d, 4);
    return f;
}

D3DMATRIX identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Vectors are rows here, so multiply(world, view) applies world first and view second: v x (A x B)
// equals (v x A) x B. Swapping the arguments changes the result.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// (M^-1)^T of a general 4x4; the zero matrix when M is singular (normals then light nothing).
D3DMATRIX inverse_transpose(const D3DMATRIX& src)
{
    D3DMATRIX adj;
    const float det = adjugate(src, adj);
    D3DMATRIX out{};
    if (det == 0.0f)
        return out;
    // For a matrix that scales x by 2 the result holds 0.5 in _11. Normals transformed this way
    // stay perpendicular to surfaces that were stretched unevenly, which the plain matrix would
    // not give.
    const float scale = 1.0f / det;
    // adj / det is the inverse; write its transpose.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = adj.m[c][r] * scale;
    return out;
}

// D3DCMP_ALWAYS shares the default branch with unknown values, zero included, so an odd state lets
// fragments pass instead of handing GL an invalid enum.
GLenum compare_function(DWORD f)
{
    switch (f)
    {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// The BOTHSRCALPHA and BOTHINVSRCALPHA values have no case here because each one sets two factors
// at once; apply_raster_state splits them for the colour factors before it calls this. Unlisted
// values become GL_ONE.
GLenum blend_factor(DWORD f)
{
    switch (f)
    {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// SUBTRACT is source minus destination in both APIs and REVSUBTRACT is the reverse, so the names
// map straight across. Zero and unknown values mean add.
GLenum blend_equation(DWORD op)
{
    switch (op)
    {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Border addressing is the one mode that uses the colour apply_sampler_state uploads; clamp
// repeats the edge texel instead. Unknown values wrap, which is also the default state.
GLint address_mode(DWORD mode)
{
    switch (mode)
    {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        return GL_MIRROR_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// GL folds the filter within a level and the filter between levels into one enum. LINEAR with mip
// POINT gives GL_LINEAR_MIPMAP_NEAREST. With mip NONE the result has no mipmap part, so only the
// base level is sampled and a texture without further levels still works. Anisotropic is treated
// as linear.
GLint min_filter(DWORD min, DWORD mip)
{
    bool linear = min == D3DTEXF_LINEAR || min == D3DTEXF_ANISOTROPIC;
    switch (mip)
    {
    case D3DTEXF_NONE:
        return linear ? GL_LINEAR : GL_NEAREST;
    case D3DTEXF_POINT:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    default:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
}

// Gives the number of vertices, or of indices in an indexed draw, that the primitives consume: ten
// triangles take 30 as a list but 12 as a strip or fan. A strip of zero primitives still yields 1
// or 2, so callers have to test the primitive count for zero on their own.
UINT vertex_count(D3DPRIMITIVETYPE type, UINT primitives, GLenum& mode)
{
    switch (type)
    {
    case D3DPT_POINTLIST:
        mode = GL_POINTS;
        return primitives;
    case D3DPT_LINELIST:
        mode = GL_LINES;
        return primitives * 2;
    case D3DPT_LINESTRIP:
        mode = GL_LINE_STRIP;
        return primitives + 1;
    case D3DPT_TRIANGLELIST:
        mode = GL_TRIANGLES;
        return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
        mode = GL_TRIANGLE_STRIP;
        return primitives + 2;
    case D3DPT_TRIANGLEFAN:
        mode = GL_TRIANGLE_FAN;
        return primitives + 2;
    default:
        mode = 0;
        return 0;
    }
}

// The fixed attribute locations have to equal the kAttrPosition, kAttrColor0 and kAttrTexcoord0
// slots that draw_screen_triangles fills. With u_size at 800 x 600, pixel (400, 150) lands at clip
// position (0, 0.5), since y is flipped to point up.
const char* kScreenVertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 4) in vec4 a_colour;
layout(location = 6) in vec2 a_tex;
uniform vec2 u_size;
out vec4 v_colour;
out vec2 v_tex;
void main()
{
    // Pixel coordinates, origin top-left: texel (i, j) of a quad placed at (x, y) covers pixel (x + i, y + j).
    gl_Position = vec4(a_position.x * 2.0 / u_size.x - 1.0, 1.0 - a_position.y * 2.0 / u_size.y, 0.0, 1.0);
    v_colour = a_colour;
    v_tex = a_tex;
}
)";

// Alpha is rounded to a whole step of 255 before the test, so only fragments that would store as
// zero are dropped: 0.001 rounds to 0 and is discarded, 0.002 rounds to 1 and stays.
const char* kScreenFragment = R"(#version 330 core
in vec4 v_colour;
in vec2 v_tex;
uniform sampler2D u_texture;
uniform int u_textured;
out vec4 o_colour;
void main()
{
    vec4 c = u_textured != 0 ? texture(u_texture, v_tex) * v_colour : v_colour;
    if (floor(c.a * 255.0 + 0.5) <= 0.0) discard;
    o_colour = c;
}
)";

} // namespace

// Walks the vertex in the memory order Direct3D fixes: position, blend weights and indices,
// normal, point size, diffuse, specular, texture coordinates. Each element present takes the
// running offset and then advances it, so the order of these blocks must not change. XYZ with a
// normal and one two-float texture set gives the normal at 12, the texture set at 24 and a size of
// 32.
VertexLayout decode_fvf(DWORD fvf)
{
    VertexLayout l;
    l.fvf = fvf;
    UINT offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK)
    {
    case D3DFVF_XYZ:
        l.position_size = 3;
        offset = 12;
        break;
    case D3DFVF_XYZRHW:
        l.position_size = 4;
        l.pretransformed = true;
        offset = 16;
        break;
    case D3DFVF_XYZW:
        l.position_size = 4;
        offset = 16;
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
        // The XYZB codes are two apart, so halving the distance from XYZB1 and adding one gives
        // the beta count. XYZB4 has 4 betas; if the last one holds packed indices, 3 weights
        // remain at bytes 12 to 23 and the indices sit at byte 24.
        int betas = (int)(((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2) + 1;
        l.position_size = 3;
        offset = 12;
        bool last_is_indices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
        l.weight_count = last_is_indices ? betas - 1 : betas;
        offset += 4 * l.weight_count;
        if (last_is_indices)
        {
            l.indices_offset = (int)offset;
            l.indices_d3dcolor = (fvf & D3DFVF_LASTBETA_D3DCOLOR) != 0;
            offset += 4;
        }
        break;
    }
    default:
        break;
    }
    if (fvf & D3DFVF_NORMAL)
    {
        l.normal_offset = (int)offset;
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE)
    {
        l.psize_offset = (int)offset;
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE)
    {
        l.diffuse_offset = (int)offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR)
    {
        l.specular_offset = (int)offset;
        offset += 4;
    }
    // The count field could ask for up to 15 sets. Direct3D allows eight, and with eight the last
    // two-bit size code sits at bits 30 and 31, so a higher count would shift past the DWORD
    // below.
    l.texcoord_count = (int)std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (int i = 0; i < l.texcoord_count; ++i)
    {
        // The two-bit size code is not the count itself: 0 means two floats, 1 three, 2 four and 3
        // one. A format that sets no size bits therefore has two-float sets of 8 bytes.
        static const int sizes[4] = {2, 3, 4, 1};
        l.texcoord_size[i] = sizes[(fvf >> (16 + 2 * i)) & 3];
        l.texcoord_offset[i] = (int)offset;
        offset += 4 * l.texcoord_size[i];
    }
    l.size = offset;
    return l;
}

// ---------------------------------------------------------------------------------------------------------------
// Creation and lifetime

Device::Device(Direct3D* d3d) : d3d_(d3d)
{
    // The device keeps its Direct3D object alive until the destructor gives this reference back,
    // so d3d_ can be used for the whole life of the device.
    d3d_->AddRef();
    ff_cache_ = std::make_unique<FixedFunctionCache>();
    set_defaults();
}

Device::~Device()
{
    if (d3d_)
        d3d_->Release();
}

// Construction and setup are separate so that setup can report an error code. On failure Release
// tears down whatever initialise had already made, which works because detach tests each handle
// before using it. The out pointer is written on success only.
HRESULT Device::create(Direct3D* d3d, HWND window, DWORD, D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** out)
{
    Device* device = new (std::nothrow) Device(d3d);
    if (!device)
        return E_OUTOFMEMORY;
    HRESULT hr = device->initialise(window, pp);
    if (FAILED(hr))
    {
        device->Release();
        return hr;
    }
    *out = device;
    return D3D_OK;
}

// Builds the device in order of dependence: display and parent window, back-buffer size, child
// window, GL context, framebuffer, screen program, default state. An early return leaves what
// exists so far in the members for detach to free. The attached_ flag is set only after all the
// fallible steps, and pp is updated with the values really chosen.
HRESULT Device::initialise(HWND window, D3DPRESENT_PARAMETERS* pp)
{
    display_ = gl::open_display();
    if (!display_)
        return D3DERR_NOTAVAILABLE;
    // The window layer knows the X window behind an HWND (its own windows and foreign ones alike).
    parent_ = (Window)platform::win32::x_window_of(window);
    if (!parent_)
        return D3DERR_NOTAVAILABLE;
    {
        // The callback captures the flag pointer rather than the device, so it never reaches into
        // device members. Present reads the flag and stops drawing to the window once it is false.
        auto alive = window_alive_flag_;
        platform::win32::add_destroy_listener(window, [alive] { alive->store(false); });
    }

    XWindowAttributes attributes{};
    int status = 0;
    // The query can fail in two ways, by an X error caught in the guard or by a zero status, and
    // the attributes may be used only when neither happened.
    if (!gl::without_x_errors(display_, [&] { status = XGetWindowAttributes(display_, parent_, &attributes); }) ||
        !status)
        return D3DERR_NOTAVAILABLE;
    int screen = XScreenNumberOfScreen(attributes.screen);
    window_width_ = attributes.width;
    window_height_ = attributes.height;
    if (!pp->Windowed)
    {
        // Full screen: the device window covers the screen, on top. The display mode stays as it is.
        window_width_ = DisplayWidth(display_, screen);
        window_height_ = DisplayHeight(display_, screen);
        if (!platform::win32::make_window_cover_screen(window))
        {
            // Not a top-level window of the layer (a foreign window): cover the screen directly.
            gl::without_x_errors(display_, [&] {
                XMoveResizeWindow(display_, parent_, 0, 0, (unsigned)window_width_, (unsigned)window_height_);
                XRaiseWindow(display_, parent_);
            });
        }
    }
    // A zero size takes the window's size, and never less than 1 x 1, which keeps framebuffer
    // creation valid for a collapsed window. The two sizes are independent otherwise: a 640 x 480
    // back buffer in a 1280 x 960 window is stretched by Present.
    bb_width_ = pp->BackBufferWidth ? pp->BackBufferWidth : (UINT)std::max(1, window_width_);
    bb_height_ = pp->BackBufferHeight ? pp->BackBufferHeight : (UINT)std::max(1, window_height_);
    if (pp->BackBufferFormat == D3DFMT_UNKNOWN)
        pp->BackBufferFormat = D3DFMT_X8R8G8B8;
    pp->BackBufferWidth = bb_width_;
    pp->BackBufferHeight = bb_height_;
    if (pp->BackBufferCount == 0)
        pp->BackBufferCount = 1;
    pp_ = *pp;

    GLXFBConfig config = gl::choose_config(display_, screen);
    if (!config)
        return D3DERR_NOTAVAILABLE;
    XVisualInfo* visual = glXGetVisualFromFBConfig(display_, config);
    if (!visual)
        return D3DERR_NOTAVAILABLE;
    // A child of our own visual inside the device window, so that any window (one of ours, a foreign preview
    // host) can be drawn into. It selects no input, so keys and the mouse still reach the device window.
    XSetWindowAttributes child_attributes{};
    // A child whose visual differs from its parent's needs its own colormap and an explicit border
    // pixel, or X refuses to create it with a BadMatch error. The zero background pixmap means no
    // background, so the server does not paint over the picture when the child is exposed or
    // resized.
    colormap_ = XCreateColormap(display_, RootWindow(display_, screen), visual->visual, AllocNone);
    child_attributes.colormap = colormap_;
    child_attributes.border_pixel = 0;
    child_attributes.background_pixmap = 0;
    child_attributes.event_mask = StructureNotifyMask;
    bool made = gl::without_x_errors(display_, [&] {
        child_ = XCreateWindow(display_, parent_, 0, 0, (unsigned)std::max(1, window_width_),
                               (unsigned)std::max(1, window_height_), 0, visual->depth, InputOutput, visual->visual,
                               CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &child_attributes);
        // This brings the parent's size changes and destruction into the queue that
        // process_x_events reads. X keeps event masks per client connection, so masks selected
        // through other connections stay as they are.
        XSelectInput(display_, parent_, StructureNotifyMask);
        XMapWindow(display_, child_);
    });
    XFree(visual);
    if (!made || !child_)
        return D3DERR_NOTAVAILABLE;
    window_alive_ = true;

    context_ = gl::create_context(display_, config);
    if (!context_ || !glXMakeCurrent(display_, child_, context_))
        return D3DERR_NOTAVAILABLE;
    // A GL context is current on one thread at a time, so the thread is recorded right after the
    // context became current on it.
    owner_thread_ = std::this_thread::get_id();

    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // glClipControl is core from GL 4.5 on. Older contexts may still offer it as an extension,
    // looked up name by name because core profiles no longer return one long extension string.
    clip_control_ = major > 4 || (major == 4 && minor >= 5);
    if (!clip_control_)
    {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count && !clip_control_; ++i)
            clip_control_ = std::strcmp((const char*)glGetStringi(GL_EXTENSIONS, (GLuint)i), "GL_ARB_clip_control") == 0;
    }
    // Direct3D clip depth runs from 0 to w, GL's from -w to w. With clip control GL takes the
    // Direct3D range as it is. The flag is also part of the fixed-function key, so programs for
    // the two cases are kept apart.
    if (clip_control_)
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    GLint max_texture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    // If the driver reports nothing usable, 2048 stands in. CreateTexture refuses larger sides and
    // GetDeviceCaps reports the same figure, so the two agree.
    max_texture_size_ = max_texture > 0 ? (DWORD)max_texture : 2048;

    // The back buffer: an off-screen frame buffer of the asked size, presented by a (scaling) blit.
    glGenRenderbuffers(1, &colour_rb_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_rb_);
    // The colour buffer has no alpha channel, so GL reads destination alpha as 1 when blending,
    // and read_back has to supply alpha itself. The depth-stencil buffer below is made in every
    // case; EnableAutoDepthStencil only decides whether depth testing starts out enabled.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, (GLsizei)bb_width_, (GLsizei)bb_height_);
    glGenRenderbuffers(1, &depth_rb_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_rb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)bb_width_, (GLsizei)bb_height_);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_rb_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_rb_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return D3DERR_NOTAVAILABLE;

    // Direct3D's front faces are clockwise on screen; the image is not flipped, so they are clockwise in GL too.
    glFrontFace(GL_CW);
    // Dithering, sRGB conversion and multisampling would each alter the stored values, so they are
    // off and the framebuffer keeps what the shader and blending produce.
    glDisable(GL_DITHER);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_MULTISAMPLE);
    glGenVertexArrays(1, &vao_);
    // This one vertex array stays bound from here on. GL core profiles refuse to draw without one,
    // and the cached format and buffer bindings describe this object, so binding another would
    // make them wrong.
    glBindVertexArray(vao_);
    glGenSamplers(1, &sampler_);
    // A bound sampler object overrides the filter and wrap settings stored in the texture itself.
    // Sampling on unit 0 therefore follows sampler_states_ whichever texture is bound, and
    // switching textures needs no new sampler calls.
    glBindSampler(0, sampler_);
    glActiveTexture(GL_TEXTURE0);
    glGenBuffers(1, &user_vbo_);
    glGenBuffers(1, &user_ibo_);

    screen_program_ = link_program(kScreenVertex, kScreenFragment, "screen-space");
    if (!screen_program_)
        return D3DERR_NOTAVAILABLE;
    screen_size_location_ = glGetUniformLocation(screen_program_, "u_size");
    glUseProgram(screen_program_);
    glUniform1i(glGetUniformLocation(screen_program_, "u_texture"), 0);
    glUseProgram(0);

    // The constructor already ran this, but the default viewport and ZENABLE depend on the
    // back-buffer size and on pp_, which are known only now.
    set_defaults();
    attached_ = true;

    glViewport(0, 0, (GLsizei)bb_width_, (GLsizei)bb_height_);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    // New renderbuffer storage has undefined contents, so all three buffers are cleared before the
    // application can draw or present.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    invalidate_gl_state();
    return D3D_OK;
}

// Loads the start values into the shadow without a single GL call; the invalidation at the end
// makes the next draw send them. It leaves bound textures and the vertex stream alone, since those
// hold references that only the bind methods release properly.
void Device::set_defaults()
{
    std::memset(render_states_, 0, sizeof render_states_);
    DWORD* rs = render_states_;
    rs[D3DRS_ZENABLE] = pp_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGEND] = float_bits(1.0f);
    rs[D3DRS_FOGDENSITY] = float_bits(1.0f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = 1; // D3DSTENCILOP_KEEP
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_POINTSIZE] = float_bits(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = float_bits(1.0f);
    rs[D3DRS_POINTSCALE_A] = float_bits(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_DEBUGMONITORTOKEN] = 0xbaadcafeu;
    rs[D3DRS_POINTSIZE_MAX] = float_bits(64.0f);
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_POSITIONDEGREE] = 3; // D3DDEGREE_CUBIC
    rs[D3DRS_NORMALDEGREE] = 1;   // D3DDEGREE_LINEAR
    rs[D3DRS_MINTESSELLATIONLEVEL] = float_bits(1.0f);
    rs[D3DRS_MAXTESSELLATIONLEVEL] = float_bits(1.0f);
    rs[D3DRS_ADAPTIVETESS_Z] = float_bits(1.0f);
    rs[D3DRS_CCW_STENCILFAIL] = rs[D3DRS_CCW_STENCILZFAIL] = rs[D3DRS_CCW_STENCILPASS] = 1;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_COLORWRITEENABLE1] = rs[D3DRS_COLORWRITEENABLE2] = rs[D3DRS_COLORWRITEENABLE3] = 0xF;
    rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

    world_ = view_ = projection_ = identity();
    for (D3DMATRIX& m : texture0_)
        m = identity();
    viewport_ = D3DVIEWPORT9{0, 0, bb_width_, bb_height_, 0.0f, 1.0f};
    std::memset(&material_, 0, sizeof material_);
    std::memset(lights_, 0, sizeof lights_);
    std::fill(std::begin(light_enabled_), std::end(light_enabled_), false);
    std::fill(std::begin(light_set_), std::end(light_set_), false);

    std::memset(stage_states_, 0, sizeof stage_states_);
    for (int stage = 0; stage < 8; ++stage)
    {
        DWORD* ts = stage_states_[stage];
        // Texture stages run in order and stop at the first whose colour operation is disabled. By
        // default stage 0 multiplies texture and current colour while alpha comes from the texture
        // alone, and the later stages are off.
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = (DWORD)stage;
        ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    std::memset(sampler_states_, 0, sizeof sampler_states_);
    for (auto& ss : sampler_states_)
    {
        ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
    }
    fvf_ = 0;
    in_scene_ = false;
    invalidate_gl_state();
}

// No interface is handed out through this call. The pointer is cleared so that a caller who
// overlooks the result finds null rather than a leftover value.
HRESULT Device::QueryInterface(REFIID, void** ppvObj)
{
    if (ppvObj)
        *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG Device::AddRef()
{
    return ++external_refs_;
}

ULONG Device::Release()
{
    // The count is kept in a local because the object may already be deleted when this method
    // returns.
    ULONG left = --external_refs_;
    if (left == 0)
    {
        // Hold the object while unbinding resources whose own release may drop the internal count to zero.
        add_internal_ref();
        detach();
        release_internal_ref();
    }
    return left;
}

// Two counts decide the lifetime: external for the application, internal for holders inside this
// layer. The object goes when both are zero, so a holder of an internal reference can outlast the
// application's last one and finds a detached device. As this call may delete the device, no
// member may be touched after it.
void Device::release_internal_ref()
{
    if (--internal_refs_ == 0 && external_refs_.load() == 0)
        delete this;
}

// The order matters. Resources are unbound first because their release may queue GL names, the
// queue is flushed while the context still exists, then the context, the child window and the
// display connection go. Handles are tested and cleared, so the method copes with a half-built
// device, and a second run finds nothing to free.
void Device::detach()
{
    for (DWORD stage = 0; stage < 8; ++stage)
        bind_texture_stage(stage, nullptr);
    bind_stream(nullptr);
    if (attached_ && gl_usable())
        flush_deferred();
    if (display_)
    {
        if (context_)
        {
            if (attached_)
                glXMakeCurrent(display_, 0, nullptr);
            glXDestroyContext(display_, context_);
            context_ = nullptr;
        }
        // The context took every GL object with it.
        ff_cache_->forget();
        // The child may already have gone with its parent. The alive flag covers a destruction
        // that was noticed, and the guard covers one that happens between the test and the call.
        gl::without_x_errors(display_, [&] {
            if (child_ && window_alive_)
                XDestroyWindow(display_, child_);
            if (colormap_)
                XFreeColormap(display_, colormap_);
        });
        child_ = 0;
        colormap_ = 0;
        window_alive_ = false;
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    attached_ = false;
    {
        // Names that were never flushed are simply dropped here, because the objects they stand
        // for went with the context.
        std::lock_guard<std::mutex> lock(deferred_mutex_);
        deferred_textures_.clear();
        deferred_buffers_.clear();
    }
}

// The name is queued instead of deleted at once, because deletion needs the current context and
// the caller may be on another thread. It is deleted by the next flush_deferred, which runs in
// Clear, before draws and in detach.
void Device::defer_delete_texture(GLuint name)
{
    std::lock_guard<std::mutex> lock(deferred_mutex_);
    deferred_textures_.push_back(name);
}

void Device::defer_delete_buffer(GLuint name)
{
    std::lock_guard<std::mutex> lock(deferred_mutex_);
    deferred_buffers_.push_back(name);
}

// Call this only with the context current. GL unbinds a deleted texture and may give its name to a
// new object later. Without the reset of the cached bindings, prepare_draw could take such a
// reused name for one still bound and skip the bind.
void Device::flush_deferred()
{
    std::lock_guard<std::mutex> lock(deferred_mutex_);
    if (!deferred_textures_.empty())
    {
        glDeleteTextures((GLsizei)deferred_textures_.size(), deferred_textures_.data());
        deferred_textures_.clear();
        bound_texture_ = 0xFFFFFFFFu;
    }
    if (!deferred_buffers_.empty())
    {
        glDeleteBuffers((GLsizei)deferred_buffers_.size(), deferred_buffers_.data());
        deferred_buffers_.clear();
        bound_buffer_ = 0xFFFFFFFFu;
    }
}

void Device::bind_texture_stage(DWORD stage, Texture* texture)
{
    // A released device binds nothing: a reference taken now would never be given back.
    if (!attached_ && texture)
        return;
    if (textures_[stage] == texture)
        return;
    // A binding holds an internal reference, apart from the count the application sees. The new
    // reference is taken and the slot updated before the old texture is released, so the slot
    // never points at a texture that is being destroyed.
    if (texture)
        texture->add_internal_ref();
    Texture* old = textures_[stage];
    textures_[stage] = texture;
    if (old)
        old->release_internal_ref();
    // Only stage 0 feeds the program key. Other stages just remember their texture.
    if (stage == 0)
        key_dirty_ = true;
}

// References are swapped in the same order as in bind_texture_stage. No dirty flag is raised,
// because prepare_draw compares buffer name, offset and stride with the bound ones at each draw.
void Device::bind_stream(VertexBuffer* buffer)
{
    if (!attached_ && buffer)
        return;
    if (stream_ == buffer)
        return;
    if (buffer)
        buffer->add_internal_ref();
    VertexBuffer* old = stream_;
    stream_ = buffer;
    if (old)
        old->release_internal_ref();
}

// Forgets what GL is believed to hold, so the next prepare_draw sends everything again. The cached
// names become 0xFFFFFFFF rather than 0 because 0 is a real state, nothing bound, and a comparison
// with it could match by chance. The stride needs no reset, since the buffer comparison already
// fails.
void Device::invalidate_gl_state()
{
    raster_dirty_ = sampler_dirty_ = viewport_dirty_ = key_dirty_ = true;
    ++uniform_generation_;
    bound_program_ = 0xFFFFFFFFu;
    bound_fvf_ = 0xFFFFFFFFu;
    bound_buffer_ = 0xFFFFFFFFu;
    bound_offset_ = -1;
    bound_texture_ = 0xFFFFFFFFu;
}

// A zero program switches back to the fixed-function path. The vertex format is forgotten as well,
// because the new program may want its blend indices as floats where the last one took integers,
// or the reverse.
void Device::set_program_override(const ProgramOverride& program)
{
    override_ = program;
    key_dirty_ = true;
    bound_fvf_ = 0xFFFFFFFFu;
}

// ---------------------------------------------------------------------------------------------------------------
// Device queries

HRESULT Device::TestCooperativeLevel()
{
    // The device has no lost state, so an application that polls here is never sent into its reset
    // path.
    return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** ppD3D9)
{
    if (!ppD3D9)
        return D3DERR_INVALIDCALL;
    d3d_->AddRef();
    *ppD3D9 = d3d_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* pCaps)
{
    if (!pCaps)
        return D3DERR_INVALIDCALL;
    fill_caps(*pCaps, max_texture_size_);
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode)
{
    if (iSwapChain != 0)
        return D3DERR_INVALIDCALL;
    return d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, pMode);
}

// ---------------------------------------------------------------------------------------------------------------
// Frame

HRESULT Device::BeginScene()
{
    // The scene flag checks pairing only: a nested BeginScene, a stray EndScene and a Present
    // inside a scene are refused. Clear and the draw methods do not look at it.
    if (in_scene_)
        return D3DERR_INVALIDCALL;
    in_scene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (!in_scene_)
        return D3DERR_INVALIDCALL;
    in_scene_ = false;
    return D3D_OK;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil)
{
    if ((Count && !pRects) || !(Flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    // When GL cannot be used the call still reports success, as the draws and Present do, so the
    // application runs on without a picture instead of meeting an unexpected error.
    if (!gl_usable())
        return D3D_OK;
    flush_deferred();
    GLbitfield mask = 0;
    if (Flags & D3DCLEAR_TARGET)
    {
        float c[4];
        colour_to_floats(Color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        // glClear obeys the write masks while Direct3D's Clear ignores them, so each mask is
        // opened before its buffer is cleared. Setting raster_dirty_ at the end makes the next
        // draw put the colour and depth masks back to what the render states ask for.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (Flags & D3DCLEAR_ZBUFFER)
    {
        // The value is held between 0 and 1. With the arguments in this order a NaN comes out as
        // 0, because the comparison inside std::max is then false.
        glClearDepth(std::min(1.0f, std::max(0.0f, Z)));
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (Flags & D3DCLEAR_STENCIL)
    {
        glClearStencil((GLint)Stencil);
        glStencilMask(0xFFFFFFFFu);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Clear touches the viewport only, or the given rectangles inside it (screen coordinates, y down).
    auto clear_rect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        x1 = std::max<LONG>(x1, (LONG)viewport_.X);
        y1 = std::max<LONG>(y1, (LONG)viewport_.Y);
        x2 = std::min<LONG>(x2, (LONG)(viewport_.X + viewport_.Width));
        y2 = std::min<LONG>(y2, (LONG)(viewport_.Y + viewport_.Height));
        if (x2 <= x1 || y2 <= y1)
            return;
        // GL counts scissor rows from the bottom. In a 600-high back buffer, rows 100 to 250
        // become y = 350 with height 150. Rectangles that miss the viewport have returned above,
        // so no negative size gets here, which GL would reject.
        glScissor(x1, (GLint)bb_height_ - y2, x2 - x1, y2 - y1);
        glClear(mask);
    };
    glEnable(GL_SCISSOR_TEST);
    // No rectangles means the whole viewport: the full back-buffer rectangle is cut down to it
    // inside clear_rect.
    if (Count == 0)
        clear_rect(0, 0, (LONG)bb_width_, (LONG)bb_height_);
    for (DWORD i = 0; i < Count; ++i)
        clear_rect(pRects[i].x1, pRects[i].y1, pRects[i].x2, pRects[i].y2);
    glDisable(GL_SCISSOR_TEST);
    raster_dirty_ = true;
    return D3D_OK;
}

// Empties the event queue without blocking, since XPending is asked before each XNextEvent.
// Present is the caller, so a changed window size takes effect with the next presented frame.
void Device::process_x_events()
{
    while (display_ && XPending(display_) > 0)
    {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == parent_)
        {
            // Moving a window also sends ConfigureNotify, so the size is compared first and the
            // child is resized only on a real change. The back buffer keeps its own size; only the
            // target of the blit changes.
            if (event.xconfigure.width != window_width_ || event.xconfigure.height != window_height_)
            {
                window_width_ = event.xconfigure.width;
                window_height_ = event.xconfigure.height;
                if (window_alive_)
                    XResizeWindow(display_, child_, (unsigned)std::max(1, window_width_),
                                  (unsigned)std::max(1, window_height_));
            }
        }
        else if (event.type == DestroyNotify &&
                 (event.xdestroywindow.window == child_ || event.xdestroywindow.window == parent_))
        {
            // X destroys a child together with its parent, so a notice for either one means there
            // is no surface left to present to.
            window_alive_ = false;
        }
    }
}

// Counts the frame, saves it if capture is on, takes in window events and then copies the back
// buffer to the window. The rectangles, the other window and the dirty region are ignored. Because
// the back buffer is a separate framebuffer, its contents survive the swap.
HRESULT Device::Present(const RECT*, const RECT*, HWND, const RGNDATA*)
{
    if (in_scene_)
        return D3DERR_INVALIDCALL;
    if (!gl_usable())
        return D3D_OK;
    ++frame_count_;
    const CaptureSettings& capture = capture_settings();
    // Counting starts at 1, so an interval of 30 saves frames 30, 60, 90 and so on. The picture is
    // read from the back buffer, not the window, and so has the back-buffer size even when the
    // window is scaled or covered.
    if (!capture.directory.empty() && frame_count_ % capture.interval == 0)
    {
        std::vector<uint32_t> pixels;
        UINT w = 0, h = 0;
        // The longest name just fits: 7 characters before the number, up to 20 digits, 4 for the
        // suffix and the terminator make 32.
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06llu.png", (unsigned long long)frame_count_);
        if (read_back(pixels, w, h) && !write_png(capture.directory + name, pixels, w, h))
            std::fprintf(stderr, "d3d9: cannot write the frame capture %s%s\n", capture.directory.c_str(), name);
    }
    process_x_events();
    if (!window_alive_flag_->load())
        window_alive_ = false;
    if (window_alive_ && window_width_ > 0 && window_height_ > 0)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Equal sizes copy pixel for pixel with nearest filtering, other sizes are scaled
        // smoothly. A blit obeys the scissor test, so anything that enables it, such as Clear,
        // must switch it off again before this point.
        bool same = (UINT)window_width_ == bb_width_ && (UINT)window_height_ == bb_height_;
        glBlitFramebuffer(0, 0, (GLint)bb_width_, (GLint)bb_height_, 0, 0, window_width_, window_height_,
                          GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
        glXSwapBuffers(display_, child_);
        // The draw methods do not bind a framebuffer themselves. Left at 0, the next frame would
        // go straight to the window and miss the back buffer.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    }
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------------------------
// Shadow state

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix)
{
    if (!pMatrix)
        return D3DERR_INVALIDCALL;
    switch ((DWORD)State)
    {
    case D3DTS_VIEW:
        view_ = *pMatrix;
        break;
    case D3DTS_PROJECTION:
        projection_ = *pMatrix;
        break;
    // 256 is D3DTS_WORLD, the first of the 256 world matrices. It is a macro and not an
    // enumerator, hence the cast in the switch.
    case 256:
        world_ = *pMatrix;
        break;
    default:
        if (State >= D3DTS_TEXTURE0 && State <= D3DTS_TEXTURE7)
            texture0_[State - D3DTS_TEXTURE0] = *pMatrix;
        else if ((DWORD)State < 256 || (DWORD)State > 511)
            return D3DERR_INVALIDCALL;
        // Further world matrices (vertex blending) are accepted and not used.
        return D3D_OK;
    }
    ++uniform_generation_;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    if (!pMatrix)
        return D3DERR_INVALIDCALL;
    switch ((DWORD)State)
    {
    case D3DTS_VIEW:
        *pMatrix = view_;
        return D3D_OK;
    case D3DTS_PROJECTION:
        *pMatrix = projection_;
        return D3D_OK;
    case 256:
        *pMatrix = world_;
        return D3D_OK;
    default:
        if (State >= D3DTS_TEXTURE0 && State <= D3DTS_TEXTURE7)
        {
            *pMatrix = texture0_[State - D3DTS_TEXTURE0];
            return D3D_OK;
        }
        // SetTransform does not store the world matrices from 257 to 511, so they read back as
        // identity.
        if ((DWORD)State >= 256 && (DWORD)State <= 511)
        {
            *pMatrix = identity();
            return D3D_OK;
        }
        return D3DERR_INVALIDCALL;
    }
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* pViewport)
{
    // The sums are made in 64 bits so that a huge X or Y cannot wrap round and pass the test.
    // Writing the depth tests as negations also refuses NaN, for which every comparison is false.
    // The checks matter later: apply_viewport subtracts these values from the unsigned back-buffer
    // height.
    if (!pViewport || pViewport->Width == 0 || pViewport->Height == 0 ||
        (uint64_t)pViewport->X + pViewport->Width > bb_width_ ||
        (uint64_t)pViewport->Y + pViewport->Height > bb_height_ || !(pViewport->MinZ >= 0.0f) ||
        !(pViewport->MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    viewport_ = *pViewport;
    viewport_dirty_ = true;
    // The viewport is also a shader input, through the pixel offset and the viewport uniform, so
    // uniforms have to be sent again as well.
    ++uniform_generation_;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* pViewport)
{
    if (!pViewport)
        return D3DERR_INVALIDCALL;
    *pViewport = viewport_;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* pMaterial)
{
    if (!pMaterial)
        return D3DERR_INVALIDCALL;
    material_ = *pMaterial;
    // Material colours reach the shader as uniforms only. The program itself does not depend on
    // them, so the key stays valid.
    ++uniform_generation_;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* pMaterial)
{
    if (!pMaterial)
        return D3DERR_INVALIDCALL;
    *pMaterial = material_;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD Index, const D3DLIGHT9* pLight)
{
    if (!pLight || Index >= 8 || pLight->Type < D3DLIGHT_POINT || pLight->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    // Stored in world space as given; the view in force at each draw moves it into camera space.
    lights_[Index] = *pLight;
    light_set_[Index] = true;
    // The key holds the type of each enabled light, so changing one may call for another program.
    // A disabled light is not in the key, and its new values travel with the uniforms.
    if (light_enabled_[Index])
        key_dirty_ = true;
    ++uniform_generation_;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD Index, D3DLIGHT9* pLight)
{
    // A light exists once SetLight or LightEnable has touched its index; before that there is
    // nothing to report.
    if (!pLight || Index >= 8 || !light_set_[Index])
        return D3DERR_INVALIDCALL;
    *pLight = lights_[Index];
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD Index, BOOL Enable)
{
    if (Index >= 8)
        return D3DERR_INVALIDCALL;
    if (!light_set_[Index])
    {
        // Direct3D's default light: white directional along +z.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        light.Direction = {0.0f, 0.0f, 1.0f};
        lights_[Index] = light;
        light_set_[Index] = true;
    }
    bool enable = Enable != FALSE;
    // Repeating the present setting changes nothing, so neither the program lookup nor the uniform
    // upload is triggered.
    if (light_enabled_[Index] != enable)
    {
        light_enabled_[Index] = enable;
        key_dirty_ = true;
        ++uniform_generation_;
    }
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD Index, BOOL* pEnable)
{
    if (!pEnable || Index >= 8)
        return D3DERR_INVALIDCALL;
    *pEnable = light_enabled_[Index] ? TRUE : FALSE;
    return D3D_OK;
}

// A real change marks raster state, program key and uniforms together, without working out which
// of them the state belongs to. That costs some repeated work at the next draw but cannot miss a
// dependency. Setting an equal value returns early and costs nothing there.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    if ((DWORD)State >= 256)
        return D3DERR_INVALIDCALL;
    if (render_states_[State] == Value)
        return D3D_OK;
    render_states_[State] = Value;
    raster_dirty_ = true;
    key_dirty_ = true;
    ++uniform_generation_;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    if (!pValue || (DWORD)State >= 256)
        return D3DERR_INVALIDCALL;
    *pValue = render_states_[State];
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture)
{
    if (!ppTexture || Stage >= 8)
        return D3DERR_INVALIDCALL;
    *ppTexture = textures_[Stage];
    // The reference handed out belongs to the caller, who has to release it. An empty stage is
    // still a success, with a null pointer.
    if (textures_[Stage])
        textures_[Stage]->AddRef();
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture)
{
    if (Stage >= 8)
        return D3DERR_INVALIDCALL;
    // Every texture of this layer is a Texture; the base interface is what the API passes around.
    bind_texture_stage(Stage, static_cast<Texture*>(pTexture));
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    if (!pValue || Stage >= 8 || (DWORD)Type > 32)
        return D3DERR_INVALIDCALL;
    *pValue = stage_states_[Stage][Type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    if (Stage >= 8 || (DWORD)Type > 32)
        return D3DERR_INVALIDCALL;
    if (stage_states_[Stage][Type] == Value)
        return D3D_OK;
    stage_states_[Stage][Type] = Value;
    // Only stage 0 goes into the fixed-function key. The other stages are kept so that they read
    // back as set.
    if (Stage == 0)
        key_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue)
{
    if (!pValue || Sampler >= 16 || (DWORD)Type >= 16)
        return D3DERR_INVALIDCALL;
    *pValue = sampler_states_[Sampler][Type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value)
{
    if (Sampler >= 16 || (DWORD)Type >= 16)
        return D3DERR_INVALIDCALL;
    if (sampler_states_[Sampler][Type] == Value)
        return D3D_OK;
    sampler_states_[Sampler][Type] = Value;
    // One GL sampler object serves unit 0, so changes to the other samplers are stored without any
    // GL work.
    if (Sampler == 0)
        sampler_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD FVF)
{
    if (fvf_ != FVF)
    {
        fvf_ = FVF;
        // Decoding is put off until DrawPrimitive needs it, which then reuses the layout for as
        // long as the format stays the same. User-pointer draws decode their own layout.
        stream_layout_valid_ = false;
    }
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* pFVF)
{
    if (!pFVF)
        return D3DERR_INVALIDCALL;
    *pFVF = fvf_;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                UINT Stride)
{
    if (StreamNumber >= 16)
        return D3DERR_INVALIDCALL;
    if (StreamNumber != 0)
        return pStreamData ? D3DERR_INVALIDCALL : D3D_OK; // one stream is all this device draws from
    // Offset and stride are stored without a check, because whether they fit the buffer depends on
    // the start vertex and count that only DrawPrimitive knows. A null buffer is accepted and
    // unbinds the stream.
    bind_stream(static_cast<VertexBuffer*>(pStreamData));
    stream_offset_ = OffsetInBytes;
    stream_stride_ = Stride;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                                UINT* pStride)
{
    if (!ppStreamData || !pOffsetInBytes || !pStride || StreamNumber >= 16)
        return D3DERR_INVALIDCALL;
    if (StreamNumber != 0)
    {
        *ppStreamData = nullptr;
        *pOffsetInBytes = *pStride = 0;
        return D3D_OK;
    }
    *ppStreamData = stream_;
    if (stream_)
        stream_->AddRef();
    *pOffsetInBytes = stream_offset_;
    *pStride = stream_stride_;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------------------------
// Resources

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DTexture9** ppTexture, HANDLE*)
{
    if (!ppTexture)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    if (Width == 0 || Height == 0 || Width > max_texture_size_ || Height > max_texture_size_)
        return D3DERR_INVALIDCALL;
    // A texel size of zero is taken to mean that the format is not supported.
    if (texel_size(Format) == 0)
        return D3DERR_INVALIDCALL;
    // Direct3D itself forbids dynamic textures in the managed pool.
    if ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    return Texture::create(this, Width, Height, Levels, Usage, Format, Pool, ppTexture);
}

HRESULT Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                   IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE*)
{
    if (!ppVertexBuffer)
        return D3DERR_INVALIDCALL;
    *ppVertexBuffer = nullptr;
    // If a vertex format is given, at least one whole vertex has to fit: position plus diffuse
    // colour needs 16 bytes. A format of 0 leaves the layout open, and then any length above zero
    // will do.
    if (Length == 0 || (FVF && Length < decode_fvf(FVF).size))
        return D3DERR_INVALIDCALL;
    return VertexBuffer::create(this, Length, Usage, FVF, Pool, ppVertexBuffer);
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing

void Device::apply_viewport()
{
    // GL measures the viewport from the bottom edge. With a back buffer 600 high, Y = 50 and
    // Height = 200 give a GL y of 350.
    glViewport((GLint)viewport_.X, (GLint)(bb_height_ - viewport_.Y - viewport_.Height), (GLsizei)viewport_.Width,
               (GLsizei)viewport_.Height);
    glDepthRange(viewport_.MinZ, viewport_.MaxZ);
    viewport_dirty_ = false;
}

void Device::apply_raster_state()
{
    const DWORD* rs = render_states_;
    // Any value but zero switches depth testing on, D3DZB_USEW included. With the test off GL
    // writes no depth either, whatever the mask says, and Direct3D behaves the same way.
    if (rs[D3DRS_ZENABLE])
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthFunc(compare_function(rs[D3DRS_ZFUNC]));
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    // Clockwise faces are the front faces, as initialise sets with glFrontFace. Culling clockwise
    // thus removes GL_FRONT, while the default and any unknown value remove GL_BACK.
    switch (rs[D3DRS_CULLMODE])
    {
    case D3DCULL_NONE:
        glDisable(GL_CULL_FACE);
        break;
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    default:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    }
    glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                     : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                             : GL_FILL);
    if (rs[D3DRS_ALPHABLENDENABLE])
    {
        glEnable(GL_BLEND);
        DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
        // These two source values name the whole pair of factors, so the destination state is
        // ignored when one of them is set.
        if (src == D3DBLEND_BOTHSRCALPHA)
        {
            src = D3DBLEND_SRCALPHA;
            dst = D3DBLEND_INVSRCALPHA;
        }
        else if (src == D3DBLEND_BOTHINVSRCALPHA)
        {
            src = D3DBLEND_INVSRCALPHA;
            dst = D3DBLEND_SRCALPHA;
        }
        // Unless separate alpha blending is on, the alpha channel follows the colour factors and
        // equation, and the three alpha states have no effect.
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE])
        {
            glBlendFuncSeparate(blend_factor(src), blend_factor(dst), blend_factor(rs[D3DRS_SRCBLENDALPHA]),
                                blend_factor(rs[D3DRS_DESTBLENDALPHA]));
            glBlendEquationSeparate(blend_equation(rs[D3DRS_BLENDOP]), blend_equation(rs[D3DRS_BLENDOPALPHA]));
        }
        else
        {
            glBlendFunc(blend_factor(src), blend_factor(dst));
            glBlendEquation(blend_equation(rs[D3DRS_BLENDOP]));
        }
        float f[4];
        colour_to_floats(rs[D3DRS_BLENDFACTOR], f);
        glBlendColor(f[0], f[1], f[2], f[3]);
    }
    else
    {
        glDisable(GL_BLEND);
    }
    DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    // The mask bits are red 1, green 2, blue 4 and alpha 8, so 0x7 writes colour and leaves alpha
    // alone.
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    raster_dirty_ = false;
}

void Device::apply_sampler_state()
{
    const DWORD* ss = sampler_states_[0];
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, address_mode(ss[D3DSAMP_ADDRESSU]));
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, address_mode(ss[D3DSAMP_ADDRESSV]));
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_R, address_mode(ss[D3DSAMP_ADDRESSW]));
    float border[4];
    colour_to_floats(ss[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(sampler_, GL_TEXTURE_BORDER_COLOR, border);
    DWORD mag = ss[D3DSAMP_MAGFILTER];
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER,
                        mag == D3DTEXF_LINEAR || mag == D3DTEXF_ANISOTROPIC ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, min_filter(ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MIPFILTER]));
    // The bias is a float kept as its bit pattern, while the level limit below is a plain integer.
    // A MAXMIPLEVEL of 2 becomes a minimum LOD of 2.0 and keeps the two largest levels from being
    // sampled.
    glSamplerParameterf(sampler_, GL_TEXTURE_LOD_BIAS, bits_float(ss[D3DSAMP_MIPMAPLODBIAS]));
    glSamplerParameterf(sampler_, GL_TEXTURE_MIN_LOD, (float)ss[D3DSAMP_MAXMIPLEVEL]);
    sampler_dirty_ = false;
}

// Describes the layout only. All attributes read from buffer binding 0, so prepare_draw can change
// buffer, offset or stride without coming back here. Attributes missing from the layout are
// disabled, otherwise they would go on reading at the offsets of an earlier format.
void Device::apply_vertex_format(const VertexLayout& l, bool integer_indices)
{
    auto enable = [](GLuint location, bool on) {
        if (on)
            glEnableVertexAttribArray(location);
        else
            glDisableVertexAttribArray(location);
    };
    // A size of 0 is an error in GL, so a layout without a position passes 3 here, and the
    // attribute is then disabled just below.
    glVertexAttribFormat(kAttrPosition, l.position_size ? l.position_size : 3, GL_FLOAT, GL_FALSE, 0);
    glVertexAttribBinding(kAttrPosition, 0);
    enable(kAttrPosition, l.position_size != 0);
    if (l.weight_count)
    {
        // Weights start right after the position. decode_fvf reports weights only for formats
        // whose position is three floats, so byte 12 holds for all of them.
        glVertexAttribFormat(kAttrBlendWeight, l.weight_count, GL_FLOAT, GL_FALSE, 12);
        glVertexAttribBinding(kAttrBlendWeight, 0);
    }
    enable(kAttrBlendWeight, l.weight_count != 0);
    if (l.indices_offset >= 0)
    {
        if (integer_indices)
            glVertexAttribIFormat(kAttrBlendIndices, 4, GL_UNSIGNED_BYTE, (GLuint)l.indices_offset);
        else
            glVertexAttribFormat(kAttrBlendIndices, 4, GL_UNSIGNED_BYTE, GL_FALSE, (GLuint)l.indices_offset);
        glVertexAttribBinding(kAttrBlendIndices, 0);
    }
    enable(kAttrBlendIndices, l.indices_offset >= 0);
    if (l.normal_offset >= 0)
    {
        glVertexAttribFormat(kAttrNormal, 3, GL_FLOAT, GL_FALSE, (GLuint)l.normal_offset);
        glVertexAttribBinding(kAttrNormal, 0);
    }
    enable(kAttrNormal, l.normal_offset >= 0);
    // D3DCOLOR is B, G, R, A in memory.
    if (l.diffuse_offset >= 0)
    {
        // GL_BGRA in place of a component count makes GL swap red and blue while reading. It is
        // allowed here only with normalised values, so a byte of 255 arrives as 1.0.
        glVertexAttribFormat(kAttrColor0, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, (GLuint)l.diffuse_offset);
        glVertexAttribBinding(kAttrColor0, 0);
    }
    enable(kAttrColor0, l.diffuse_offset >= 0);
    if (l.specular_offset >= 0)
    {
        glVertexAttribFormat(kAttrColor1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, (GLuint)l.specular_offset);
        glVertexAttribBinding(kAttrColor1, 0);
    }
    enable(kAttrColor1, l.specular_offset >= 0);
    // Only the first four coordinate sets get an attribute, although a layout can have up to
    // eight.
    for (int i = 0; i < 4; ++i)
    {
        GLuint location = kAttrTexcoord0 + (GLuint)i;
        bool present = i < l.texcoord_count;
        if (present)
        {
            glVertexAttribFormat(location, l.texcoord_size[i], GL_FLOAT, GL_FALSE, (GLuint)l.texcoord_offset[i]);
            glVertexAttribBinding(location, 0);
        }
        enable(location, present);
    }
    bound_fvf_ = l.fvf;
    bound_integer_indices_ = integer_indices;
}

// Condenses the state that decides which shader is needed into a key and lets the cache find the
// program for it. Colours, matrices and similar values stay out, as they are uniforms and would
// multiply the programs. A null result is passed on, and since the shortcut below needs a program,
// the next draw asks the cache again.
FixedFunctionProgram* Device::fixed_function_program(const VertexLayout& l)
{
    // A texture object that has no GL name counts as no texture.
    bool textured = textures_[0] != nullptr && textures_[0]->gl_name() != 0;
    // The vertex format and the texture test are compared separately because they can change
    // without key_dirty_ being raised: SetFVF does not raise it, nor do user-pointer draws that
    // use another layout.
    if (!key_dirty_ && key_fvf_ == l.fvf && key_texture_ == textured && current_ff_)
        return current_ff_;
    const DWORD* rs = render_states_;
    const DWORD* ts = stage_states_[0];
    FixedFunctionKey k;
    k.lighting = rs[D3DRS_LIGHTING] ? 1 : 0;
    k.pretransformed = l.pretransformed ? 1 : 0;
    k.has_normal = l.normal_offset >= 0;
    k.has_diffuse = l.diffuse_offset >= 0;
    k.has_specular = l.specular_offset >= 0;
    k.texcoord_count = (uint8_t)l.texcoord_count;
    // Picks where a material colour comes from: 0 the material, 1 the diffuse vertex colour, 2 the
    // specular one. If the state names a colour the vertex does not carry, the material is used,
    // so the shader never reads an absent attribute.
    auto source = [&](DWORD state) -> uint8_t {
        if (!rs[D3DRS_COLORVERTEX])
            return 0;
        if (rs[state] == D3DMCS_COLOR1 && k.has_diffuse)
            return 1;
        if (rs[state] == D3DMCS_COLOR2 && k.has_specular)
            return 2;
        return 0;
    };
    k.diffuse_source = source(D3DRS_DIFFUSEMATERIALSOURCE);
    k.ambient_source = source(D3DRS_AMBIENTMATERIALSOURCE);
    k.specular_source = source(D3DRS_SPECULARMATERIALSOURCE);
    k.emissive_source = source(D3DRS_EMISSIVEMATERIALSOURCE);
    // Light types enter the key only when lighting is on, so unlit draws share a program whichever
    // lights happen to be enabled.
    if (k.lighting)
        for (int i = 0; i < 8; ++i)
            k.light_type[i] = light_enabled_[i] ? (uint8_t)lights_[i].Type : 0;
    k.specular_enable = rs[D3DRS_SPECULARENABLE] ? 1 : 0;
    k.local_viewer = rs[D3DRS_LOCALVIEWER] ? 1 : 0;
    k.normalize_normals = rs[D3DRS_NORMALIZENORMALS] ? 1 : 0;
    // One state packs two values: the generation mode from bit 16 up and the coordinate set below.
    // 0x20001 gives mode 2, the camera-space position, and set 1.
    k.texgen = (uint8_t)((ts[D3DTSS_TEXCOORDINDEX] >> 16) & 0xFF);
    k.texcoord_index = (uint8_t)(ts[D3DTSS_TEXCOORDINDEX] & 0xFF);
    k.texture_transform = (uint8_t)(ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF);
    k.texture_bound = textured ? 1 : 0;
    k.colour_op = (uint8_t)ts[D3DTSS_COLOROP];
    k.colour_arg1 = (uint8_t)ts[D3DTSS_COLORARG1];
    k.colour_arg2 = (uint8_t)ts[D3DTSS_COLORARG2];
    k.alpha_op = (uint8_t)ts[D3DTSS_ALPHAOP];
    k.alpha_arg1 = (uint8_t)ts[D3DTSS_ALPHAARG1];
    k.alpha_arg2 = (uint8_t)ts[D3DTSS_ALPHAARG2];
    // A test that always passes is stored as 0, the same as a disabled test, so both share one
    // program. The reference value is a uniform and stays out of the key.
    k.alpha_func = rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS ? (uint8_t)rs[D3DRS_ALPHAFUNC] : 0;
    k.clip_control = clip_control_ ? 1 : 0;
    current_ff_ = ff_cache_->get(k);
    key_dirty_ = false;
    key_fvf_ = l.fvf;
    key_texture_ = textured;
    return current_ff_;
}

// Sends every uniform of the program, which must already be in use because glUniform calls act on
// the current one. The generation noted at the end belongs to this program alone: one that sat
// idle while state changed shows an old number and is brought up to date when it is next used.
void Device::upload_fixed_function_uniforms(FixedFunctionProgram& p)
{
    D3DMATRIX world_view = multiply(world_, view_);
    D3DMATRIX normal = inverse_transpose(world_view);
    // Row-major Direct3D matrices read column by column give GLSL the transpose, so M * v in GLSL is v x M.
    glUniformMatrix4fv(p.world_view, 1, GL_FALSE, &world_view._11);
    glUniformMatrix4fv(p.projection, 1, GL_FALSE, &projection_._11);
    glUniformMatrix4fv(p.normal_matrix, 1, GL_FALSE, &normal._11);
    glUniformMatrix4fv(p.texture_matrix, 1, GL_FALSE, &texture0_[0]._11);
    // Half a pixel right and (almost) half a pixel down. Edges then fall exactly on GL pixel centres, where GL
    // includes the lower edge and Direct3D the upper one; stopping 1/128 pixel short of the full half-pixel
    // breaks those ties Direct3D's way, well above the rasteriser's sub-pixel precision.
    glUniform2f(p.pixel_offset, 1.0f / (float)viewport_.Width, -kPixelOffsetY * 2.0f / (float)viewport_.Height);
    glUniform4f(p.viewport, (float)viewport_.X, (float)viewport_.Y, (float)viewport_.Width, (float)viewport_.Height);
    glUniform4fv(p.material_diffuse, 1, &material_.Diffuse.r);
    glUniform4fv(p.material_ambient, 1, &material_.Ambient.r);
    glUniform4fv(p.material_specular, 1, &material_.Specular.r);
    glUniform4fv(p.material_emissive, 1, &material_.Emissive.r);
    glUniform1f(p.material_power, material_.Power);
    float ambient[4];
    colour_to_floats(render_states_[D3DRS_AMBIENT], ambient);
    glUniform4fv(p.global_ambient, 1, ambient);
    float diffuse[8][4], specular[8][4], light_ambient[8][4], position[8][3], direction[8][3], attenuation[8][4],
        spot[8][3];
    // All eight lights are sent, including disabled ones, to fill the uniform arrays. Entries
    // never set are zero.
    for (int i = 0; i < 8; ++i)
    {
        const D3DLIGHT9& l = lights_[i];
        std::memcpy(diffuse[i], &l.Diffuse, 16);
        std::memcpy(specular[i], &l.Specular, 16);
        std::memcpy(light_ambient[i], &l.Ambient, 16);
        const D3DVECTOR& pw = l.Position;
        // A position is a row vector with w = 1, so the translation row of the view is added. The
        // direction below leaves that row out, because moving the camera does not turn a
        // direction.
        for (int c = 0; c < 3; ++c)
            position[i][c] = pw.x * view_.m[0][c] + pw.y * view_.m[1][c] + pw.z * view_.m[2][c] + view_.m[3][c];
        const D3DVECTOR& dw = l.Direction;
        float d[3];
        for (int c = 0; c < 3; ++c)
            d[c] = dw.x * view_.m[0][c] + dw.y * view_.m[1][c] + dw.z * view_.m[2][c];
        // The direction is brought to unit length; a zero direction stays zero, where a division
        // would fill it with NaN.
        float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int c = 0; c < 3; ++c)
            direction[i][c] = length > 0.0f ? d[c] / length : 0.0f;
        attenuation[i][0] = l.Attenuation0;
        attenuation[i][1] = l.Attenuation1;
        attenuation[i][2] = l.Attenuation2;
        // The range travels in the fourth component, next to the three attenuation factors.
        attenuation[i][3] = l.Range;
        // Theta and Phi are full cone angles in radians. Halved and turned into cosines they can
        // be compared with a dot product directly: a Phi of 120 degrees gives cos 60, which is
        // 0.5.
        spot[i][0] = std::cos(l.Theta * 0.5f);
        spot[i][1] = std::cos(l.Phi * 0.5f);
        spot[i][2] = l.Falloff;
    }
    glUniform4fv(p.light_diffuse, 8, &diffuse[0][0]);
    glUniform4fv(p.light_specular, 8, &specular[0][0]);
    glUniform4fv(p.light_ambient, 8, &light_ambient[0][0]);
    glUniform3fv(p.light_position, 8, &position[0][0]);
    glUniform3fv(p.light_direction, 8, &direction[0][0]);
    glUniform4fv(p.light_attenuation, 8, &attenuation[0][0]);
    glUniform3fv(p.light_spot, 8, &spot[0][0]);
    float factor[4];
    colour_to_floats(render_states_[D3DRS_TEXTUREFACTOR], factor);
    glUniform4fv(p.texture_factor, 1, factor);
    // Only the low byte of the reference counts, and it stays on the 0 to 255 scale instead of
    // being divided down to 0 to 1.
    glUniform1f(p.alpha_ref, (float)(render_states_[D3DRS_ALPHAREF] & 0xFF));
    p.uploaded_generation = uniform_generation_;
}

// Brings GL in line with the shadow for one draw and skips whatever is already right. Deferred
// deletions come first, since they reset cached bindings that are compared further down. The
// program has to be in use before its uniforms are sent. Returns false only when no fixed-function
// program could be had, and the caller then must not draw.
bool Device::prepare_draw(const VertexLayout& layout, GLuint buffer, GLintptr offset, UINT stride)
{
    flush_deferred();
    if (viewport_dirty_)
        apply_viewport();
    if (raster_dirty_)
        apply_raster_state();
    if (sampler_dirty_)
        apply_sampler_state();
    GLuint texture = textures_[0] ? textures_[0]->gl_name() : 0;
    if (texture != bound_texture_)
    {
        glBindTexture(GL_TEXTURE_2D, texture);
        bound_texture_ = texture;
    }
    // The fixed-function path takes blend indices as integers; only an override program may ask
    // for floats.
    bool integer_indices = true;
    if (override_.program)
    {
        if (bound_program_ != override_.program)
        {
            glUseProgram(override_.program);
            bound_program_ = override_.program;
        }
        integer_indices = override_.integer_blend_indices;
    }
    else
    {
        FixedFunctionProgram* program = fixed_function_program(layout);
        if (!program)
            return false;
        if (bound_program_ != program->program)
        {
            glUseProgram(program->program);
            bound_program_ = program->program;
        }
        if (program->uploaded_generation != uniform_generation_)
            upload_fixed_function_uniforms(*program);
    }
    // The format code alone identifies a layout, because decode_fvf derives everything from it.
    // The index type is compared as well, since two programs may read the same layout differently.
    if (bound_fvf_ != layout.fvf || bound_integer_indices_ != integer_indices)
        apply_vertex_format(layout, integer_indices);
    if (bound_buffer_ != buffer || bound_offset_ != offset || bound_stride_ != stride)
    {
        // The byte offset goes into the binding and not into the first vertex of the draw, because
        // it need not be a multiple of the stride.
        glBindVertexBuffer(0, buffer, offset, (GLsizei)stride);
        bound_buffer_ = buffer;
        bound_offset_ = offset;
        bound_stride_ = stride;
    }
    return true;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    if (!attached_)
        return D3D_OK;
    GLenum mode = 0;
    UINT count = vertex_count(PrimitiveType, PrimitiveCount, mode);
    if (!mode || !stream_ || stream_stride_ == 0 || fvf_ == 0)
        return D3DERR_INVALIDCALL;
    // Zero primitives are accepted only after the arguments were checked, and before the range
    // test, where a strip would still ask for vertices.
    if (PrimitiveCount == 0)
        return D3D_OK;
    // The last vertex has to end inside the buffer: with offset 0, start 10, 30 vertices and a
    // stride of 32, at least 1280 bytes are needed.
    if ((uint64_t)stream_offset_ + ((uint64_t)StartVertex + count) * stream_stride_ > stream_->size())
        return D3DERR_INVALIDCALL;
    if (!gl_usable() || !stream_->gl_name())
        return D3D_OK;
    if (!stream_layout_valid_)
    {
        stream_layout_ = decode_fvf(fvf_);
        stream_layout_valid_ = true;
    }
    if (!prepare_draw(stream_layout_, stream_->gl_name(), stream_offset_, stream_stride_))
        return D3DERR_INVALIDCALL;
    glDrawArrays(mode, (GLint)StartVertex, (GLsizei)count);
    return D3D_OK;
}

// Copies caller memory into the streaming buffer and returns its name, with the place of the data
// in offset. Binding GL_ARRAY_BUFFER here does not disturb the cached vertex state, as attributes
// take their buffer from glBindVertexBuffer.
GLuint Device::stream_user_data(const void* data, size_t size, GLintptr& offset)
{
    glBindBuffer(GL_ARRAY_BUFFER, user_vbo_);
    // Append into one streaming store; start a fresh one when it is full, so earlier draws keep their data.
    if (user_vbo_used_ + size > user_vbo_size_)
    {
        // The store holds at least 1 MiB, grows to fit a single larger draw and never shrinks.
        // Passing null to glBufferData makes GL provide new storage under the same name, so a
        // cached binding stays valid while pending draws read the old contents.
        user_vbo_size_ = std::max<size_t>(size, std::max<size_t>(user_vbo_size_, 1 << 20));
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)user_vbo_size_, nullptr, GL_STREAM_DRAW);
        user_vbo_used_ = 0;
    }
    offset = (GLintptr)user_vbo_used_;
    glBufferSubData(GL_ARRAY_BUFFER, offset, (GLsizeiptr)size, data);
    // The next block starts at a multiple of 256: 300 bytes advance the position by 512. The
    // rounding may carry it past the end of the store, and the test above then starts a fresh one.
    user_vbo_used_ += (size + 255) & ~(size_t)255;
    return user_vbo_;
}

// Common path of both user-pointer draws. Vertices and indices are copied into GL buffers before
// it returns, so the caller may reuse its arrays at once. Without indices the vertices are taken
// in order.
HRESULT Device::draw_user(DWORD fvf, D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride,
                          const void* indices, UINT /*claimed_vertices*/, bool indices32)
{
    if (!attached_)
        return D3D_OK;
    GLenum mode = 0;
    UINT count = vertex_count(type, primitive_count, mode);
    if (!mode || !vertices || stride == 0 || fvf == 0)
        return D3DERR_INVALIDCALL;
    if (primitive_count == 0)
        return D3D_OK;
    if (!gl_usable())
        return D3D_OK;
    VertexLayout layout = decode_fvf(fvf);
    UINT vertex_total = count;
    if (indices)
    {
        // The vertices an indexed draw reads are those up to its largest index: copying only those never reads
        // past the caller's array, whatever vertex count it claims.
        UINT largest = 0;
        for (UINT i = 0; i < count; ++i)
            largest = std::max(largest, indices32 ? ((const uint32_t*)indices)[i] : ((const uint16_t*)indices)[i]);
        // Indices are zero-based, so 0, 1 and 5 mean that six vertices are copied.
        vertex_total = largest + 1;
    }
    GLintptr offset = 0;
    // The upload comes first because prepare_draw needs the buffer and offset it yields.
    GLuint buffer = stream_user_data(vertices, (size_t)vertex_total * stride, offset);
    if (!prepare_draw(layout, buffer, offset, stride))
        return D3DERR_INVALIDCALL;
    if (indices)
    {
        size_t bytes = (size_t)count * (indices32 ? 4 : 2);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, user_ibo_);
        // The index buffer is replaced whole at each draw, so the indices start at byte 0 and the
        // draw call gets a null offset.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)bytes, indices, GL_STREAM_DRAW);
        glDrawElements(mode, (GLsizei)count, indices32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    }
    else
    {
        glDrawArrays(mode, 0, (GLsizei)count);
    }
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                const void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    HRESULT hr = draw_user(fvf_, PrimitiveType, PrimitiveCount, pVertexStreamZeroData, VertexStreamZeroStride,
                           nullptr, 0, false);
    // As in Direct3D, a user-pointer draw leaves stream 0 unset.
    if (SUCCEEDED(hr))
    {
        bind_stream(nullptr);
        stream_offset_ = stream_stride_ = 0;
    }
    return hr;
}

// The minimum vertex index is ignored. Copying starts at vertex 0 of the caller's array, so the
// indices can be used as they are, without rebasing.
HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT, UINT NumVertices, UINT PrimitiveCount,
                                       const void* pIndexData, D3DFORMAT IndexDataFormat,
                                       const void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    if (!pIndexData || (IndexDataFormat != D3DFMT_INDEX16 && IndexDataFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    HRESULT hr = draw_user(fvf_, PrimitiveType, PrimitiveCount, pVertexStreamZeroData, VertexStreamZeroStride,
                           pIndexData, NumVertices, IndexDataFormat == D3DFMT_INDEX32);
    if (SUCCEEDED(hr))
    {
        bind_stream(nullptr);
        stream_offset_ = stream_stride_ = 0;
    }
    return hr;
}

// Draws alpha-blended triangles in back-buffer pixels, without depth test or culling and with an
// optional texture. It sets GL directly and leaves the shadow alone, so the application's states
// read back unchanged. The count is in vertices and must be a multiple of three.
HRESULT Device::draw_screen_triangles(IDirect3DBaseTexture9* texture, const ScreenVertex* vertices, UINT count,
                                      bool linear_filter)
{
    if (!vertices || count % 3 != 0)
        return D3DERR_INVALIDCALL;
    if (count == 0 || !gl_usable())
        return D3D_OK;
    Texture* t = static_cast<Texture*>(texture);
    flush_deferred();
    glViewport(0, 0, (GLsizei)bb_width_, (GLsizei)bb_height_);
    glDepthRange(0.0, 1.0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(screen_program_);
    glUniform2f(screen_size_location_, (float)bb_width_, (float)bb_height_);
    // Without a texture, or with one that has no GL name, the shader uses the vertex colour alone.
    glUniform1i(glGetUniformLocation(screen_program_, "u_textured"), t && t->gl_name() ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, t ? t->gl_name() : 0);
    // This is the same sampler object that ordinary draws use. The invalidation at the end marks
    // it dirty, so the application's filter and wrap modes return with the next draw.
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, linear_filter ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, linear_filter ? GL_LINEAR : GL_NEAREST);
    glSamplerParameterf(sampler_, GL_TEXTURE_MIN_LOD, 0.0f);
    GLintptr offset = 0;
    GLuint buffer = stream_user_data(vertices, sizeof(ScreenVertex) * count, offset);
    // Attributes left on from an earlier layout would read at offsets that do not belong to
    // ScreenVertex, so all are switched off before the three in use are switched on.
    for (GLuint location = 0; location < 10; ++location)
        glDisableVertexAttribArray(location);
    glVertexAttribFormat(kAttrPosition, 2, GL_FLOAT, GL_FALSE, 0);
    glVertexAttribBinding(kAttrPosition, 0);
    glEnableVertexAttribArray(kAttrPosition);
    // The offsets 0, 8 and 12 mirror ScreenVertex: two position floats, a four-byte colour, two
    // texture floats. They have to change together with that type.
    glVertexAttribFormat(kAttrColor0, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 8);
    glVertexAttribBinding(kAttrColor0, 0);
    glEnableVertexAttribArray(kAttrColor0);
    glVertexAttribFormat(kAttrTexcoord0, 2, GL_FLOAT, GL_FALSE, 12);
    glVertexAttribBinding(kAttrTexcoord0, 0);
    glEnableVertexAttribArray(kAttrTexcoord0);
    glBindVertexBuffer(0, buffer, offset, sizeof(ScreenVertex));
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)count);
    // Nothing of the shadow changed; GL now differs from it.
    invalidate_gl_state();
    return D3D_OK;
}

// Copies the back buffer into argb, top row first and fully opaque. Width and height are set even
// when it returns false, but argb is then left as it was.
bool Device::read_back(std::vector<uint32_t>& argb, UINT& width, UINT& height)
{
    width = bb_width_;
    height = bb_height_;
    if (!gl_usable())
        return false;
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // Four-byte pixels with an alignment of 4 and no separate row length leave no padding, so a
    // row takes exactly width elements.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    std::vector<uint32_t> rows((size_t)width * height);
    // This format and type pair gives each pixel as a native 32-bit value of the form 0xAARRGGBB
    // on either byte order, the layout that write_png takes apart with shifts.
    glReadPixels(0, 0, (GLsizei)width, (GLsizei)height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    argb.resize(rows.size());
    // GL's row 0 is the bottom of the screen; callers get the top row first.
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            argb[(size_t)y * width + x] = rows[(size_t)(height - 1 - y) * width + x] | 0xFF000000u;
    return true;
}

} // namespace platform::d3d9
