// glslang for the effect compiler: HLSL entry points to SPIR-V, and GLSL checked as a driver would read it.
#include "d3dx9/effect/backend.h"

#include <climits>
#include <mutex>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

namespace platform::d3dx9::effect
{

namespace
{

// glslang keeps process-wide tables (the built-in symbol tables per stage and version); it is initialised on
// first use and left for the process's exit. Compiles take one lock: they run a few times at start, and glslang's
// thread-safety has varied between releases.
std::mutex& glslang_lock()
{
    static std::mutex lock;
    return lock;
}

void initialise_glslang()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

EShLanguage language_of(Stage stage)
{
    return stage == Stage::Vertex ? EShLangVertex : EShLangFragment;
}

void append_log(std::string& out, const char* log)
{
    if (!log)
        return;
    // glslang's messages end in blank lines and a summary ("ERROR: 1 compilation errors…"); keep the lines that
    // say something.
    std::string line;
    for (const char* p = log;; ++p)
    {
        if (*p == '\n' || *p == '\0')
        {
            if (!line.empty() && line.find("compilation errors") == std::string::npos &&
                line.find("compilation terminated") == std::string::npos)
            {
                if (!out.empty())
                    out += '\n';
                out += line;
            }
            line.clear();
            if (*p == '\0')
                break;
        }
        else if (*p != '\r')
            line += *p;
    }
}

} // namespace

bool compile_hlsl(const std::string& source, const std::string& entry, Stage stage, std::vector<uint32_t>& spirv,
                  std::string& diagnostics)
{
    spirv.clear();
    diagnostics.clear();
    if (source.size() > size_t(INT_MAX))
    {
        diagnostics = "the source is too long for the HLSL compiler";
        return false;
    }
    initialise_glslang();
    std::lock_guard<std::mutex> hold(glslang_lock());

    const EShLanguage language = language_of(stage);
    glslang::TShader shader(language);
    const char* text = source.data();
    const int length = int(source.size());
    shader.setStringsWithLengths(&text, &length, 1);
    shader.setEntryPoint(entry.c_str());
    shader.setSourceEntryPoint(entry.c_str());
    // Vulkan-flavoured SPIR-V is what glslang's HLSL path supports best; SPIRV-Cross turns it into plain GL GLSL.
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Keeps the HLSL semantics on the interface variables, where the GLSL writer finds them.
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
    const EShMessages messages =
        EShMessages(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules | EShMsgHlslDX9Compatible);

    if (!shader.parse(GetDefaultResources(), 100, false, messages))
    {
        append_log(diagnostics, shader.getInfoLog());
        if (diagnostics.empty())
            diagnostics = "the HLSL compiler refused the source";
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages) || !program.mapIO())
    {
        append_log(diagnostics, program.getInfoLog());
        if (diagnostics.empty())
            diagnostics = "the HLSL compiler could not link entry point " + entry;
        return false;
    }
    const glslang::TIntermediate* intermediate = program.getIntermediate(language);
    if (!intermediate)
    {
        diagnostics = "the HLSL compiler produced no " + std::string(stage == Stage::Vertex ? "vertex" : "pixel") +
                      " shader for " + entry;
        return false;
    }
    glslang::SpvOptions options;
    options.disableOptimizer = false; // legalises HLSL's SPIR-V and drops what the entry point never reads
    options.validate = false;
    spv::SpvBuildLogger logger;
    std::vector<unsigned int> words;
    glslang::GlslangToSpv(*intermediate, words, &logger, &options);
    const std::string messages_out = logger.getAllMessages();
    if (words.empty())
    {
        append_log(diagnostics, messages_out.c_str());
        if (diagnostics.empty())
            diagnostics = "the HLSL compiler produced no SPIR-V for " + entry;
        return false;
    }
    spirv.assign(words.begin(), words.end());
    return true;
}

bool check_glsl(const std::string& vertex, const std::string& fragment, std::string& diagnostics)
{
    diagnostics.clear();
    if (vertex.size() > size_t(INT_MAX) || fragment.size() > size_t(INT_MAX))
    {
        diagnostics = "the GLSL is too long";
        return false;
    }
    initialise_glslang();
    std::lock_guard<std::mutex> hold(glslang_lock());

    // Plain OpenGL GLSL, as the driver compiles it: no SPIR-V rules, default-block uniforms allowed.
    const EShMessages messages = EShMsgDefault;
    glslang::TShader vs(EShLangVertex), fs(EShLangFragment);
    const char* texts[2] = {vertex.data(), fragment.data()};
    const int lengths[2] = {int(vertex.size()), int(fragment.size())};
    glslang::TShader* shaders[2] = {&vs, &fs};
    const char* names[2] = {"vertex", "fragment"};
    bool ok = true;
    for (int i = 0; i < 2; ++i)
    {
        shaders[i]->setStringsWithLengths(&texts[i], &lengths[i], 1);
        shaders[i]->setEnvInput(glslang::EShSourceGlsl, i == 0 ? EShLangVertex : EShLangFragment,
                                glslang::EShClientNone, 0);
        if (!shaders[i]->parse(GetDefaultResources(), 450, ECoreProfile, false, false, messages))
        {
            std::string log;
            append_log(log, shaders[i]->getInfoLog());
            diagnostics += std::string(diagnostics.empty() ? "" : "\n") + names[i] + " shader: " + log;
            ok = false;
        }
    }
    if (!ok)
        return false;
    glslang::TProgram program;
    program.addShader(&vs);
    program.addShader(&fs);
    if (!program.link(messages))
    {
        append_log(diagnostics, program.getInfoLog());
        if (diagnostics.empty())
            diagnostics = "the two stages do not link";
        return false;
    }
    return true;
}

} // namespace platform::d3dx9::effect
