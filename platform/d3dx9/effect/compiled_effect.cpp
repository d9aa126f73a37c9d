// compile_effect: the front end, glslang and SPIRV-Cross in turn, joined into one compiled effect; the cache.
#include "d3dx9/effect/compiled_effect.h"

#include "d3dx9/effect/backend.h"

#include <map>
#include <mutex>
#include <new>
#include <pthread.h>
#include <unordered_map>

namespace platform::d3dx9::effect
{

namespace
{

// glslang writes "ERROR: 0:12: 'x' : undeclared identifier" and "(12): error at column 5, …"; the effect's
// diagnostics say "line 12: …".
std::string tidy_glslang_line(std::string line)
{
    // Trailing blanks go first, so that they do not end up in the middle of the joined
    // diagnostics.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    for (const char* prefix : {"ERROR: 0:", "WARNING: 0:", "("})
    {
        const std::string p(prefix);
        if (line.compare(0, p.size(), p) != 0)
            continue;
        const std::size_t end = line.find_first_not_of("0123456789", p.size());
        const bool closed = p == "(" ? line.compare(end, 2, "):") == 0 : line.compare(end, 1, ":") == 0;
        if (end == p.size() || end == std::string::npos || !closed)
            continue;
        const std::size_t rest = line.find_first_not_of(' ', end + (p == "(" ? 2 : 1));
        return "line " + line.substr(p.size(), end - p.size()) + ": " +
               (rest == std::string::npos ? std::string() : line.substr(rest));
    }
    return line;
}

// Prefixes each line of glslang's `messages` with `context`.
std::string in_context(const std::string& context, const std::string& messages)
{
    // Empty lines are dropped and newlines go only between kept lines, so the result never ends in
    // one.
    std::string out;
    std::size_t at = 0;
    while (at <= messages.size())
    {
        std::size_t end = messages.find('\n', at);
        if (end == std::string::npos)
            end = messages.size();
        const std::string line = messages.substr(at, end - at);
        if (!line.empty())
            out += (out.empty() ? "" : "\n") + context + tidy_glslang_line(line);
        at = end + 1;
    }
    // A failure without any message still gives a non-empty diagnostic that names the shader.
    return out.empty() ? context + "failed" : out;
}

// A message of ours in context; without a line of its own it takes `line`, the entry point's.
std::string located(const std::string& context, int line, const std::string& message)
{
    // Text that already starts with "line " keeps its own number, which is more exact than the
    // line of the entry point.
    return context + (message.compare(0, 5, "line ") == 0 ? message : "line " + std::to_string(line) + ": " + message);
}

// "technique 'T', pass 'P', vertex shader ENTRY (vs_2_0): "
std::string shader_context(const TechniqueDecl& technique, const PassDecl& pass, const ShaderDecl& shader, Stage stage)
{
    return "technique '" + technique.name + "'" + (pass.name.empty() ? std::string() : ", pass '" + pass.name + "'") +
           ", " + (stage == Stage::Vertex ? "vertex" : "pixel") + " shader " + shader.entry + " (" + shader.profile +
           "): ";
}

// Joins one parsed source into a CompiledEffect. It keeps a reference to the source, which must
// outlive it, and caches SPIR-V per entry point, so passes that share a shader compile its HLSL
// once. GLSL is still generated for each pass, because the pixel stage depends on the vertex stage
// it is paired with.
class Compiler
{
  public:
    explicit Compiler(const EffectSource& source) : source_(source)
    {
        for (const SamplerDecl& s : source.samplers)
            units_[s.name] = s.unit;
    }

    // Stops at the first failing pass and leaves `effect` partly filled; compile_here then drops
    // it.
    bool run(CompiledEffect& effect, std::string& diagnostics)
    {
        effect.parameters = make_parameter_table(source_.parameters);
        // Counts passes across all techniques without restarting. With techniques of two and three
        // passes, the second one's first pass is number 2, the same numbering that
        // Effect::pass_offset computes.
        std::size_t pass_index = 0;
        for (const TechniqueDecl& technique : source_.techniques)
        {
            CompiledTechnique compiled;
            compiled.name = technique.name;
            for (const PassDecl& pass : technique.passes)
            {
                CompiledPass out;
                if (!compile_pass(technique, pass, pass_index++, effect.parameters, out, diagnostics))
                    return false;
                compiled.passes.push_back(std::move(out));
            }
            effect.techniques.push_back(std::move(compiled));
        }
        // Must follow the loop: the passes add their blocks to the table as they compile, and the
        // images are built from the finished table.
        effect.initial_images = make_block_images(effect.parameters);
        return true;
    }

  private:
    // On success `words` points into the cache. Map nodes do not move on insertion, so the pointer
    // stays good while other shaders are added.
    bool spirv_of(const ShaderDecl& shader, Stage stage, const std::string& context, std::vector<uint32_t>*& words,
                  std::string& diagnostics)
    {
        // One cache per stage, since the same function compiled for the other stage is different
        // SPIR-V.
        auto& cache = stage == Stage::Vertex ? vertex_spirv_ : pixel_spirv_;
        auto found = cache.find(shader.entry);
        if (found == cache.end())
        {
            std::vector<uint32_t> spirv;
            std::string messages;
            if (!compile_hlsl(source_.hlsl, shader.entry, stage, spirv, messages))
            {
                diagnostics = in_context(context, messages);
                return false;
            }
            found = cache.emplace(shader.entry, std::move(spirv)).first;
        }
        words = &found->second;
        return true;
    }

    // Messages from the translation and block steps may carry no line, so they are placed at the
    // function's definition, or at the shader's declaration in the pass when no function has that
    // name.
    int entry_line(const ShaderDecl& shader) const
    {
        for (const FunctionDecl& f : source_.functions)
            if (f.name == shader.entry)
                return f.line;
        return shader.line;
    }

    // Registers a stage's parameter block in the table and gives its index in `block`. A stage
    // without parameters succeeds with -1.
    bool block_of(const GlslStage& stage_glsl, Stage stage, std::size_t pass, const std::string& context, int line,
                  ParameterTable& table, int& block, std::string& diagnostics)
    {
        block = -1;
        if (!stage_glsl.block.present)
            return true;
        // Checked before the block is added, so an oversized one never enters the table; exactly
        // kMaxBlockSize bytes still pass.
        if (stage_glsl.block.size > kMaxBlockSize)
        {
            diagnostics =
                located(context, line,
                        "its parameters take " + std::to_string(stage_glsl.block.size) + " bytes, more than the " +
                            std::to_string(kMaxBlockSize) + " a uniform block holds");
            return false;
        }
        std::size_t index = 0;
        std::string message;
        if (!add_block(table, pass, stage, stage_glsl.block, index, message))
        {
            diagnostics = located(context, line, message);
            return false;
        }
        block = int(index);
        return true;
    }

    // Vertex stage first, then pixel stage, then the blocks of both. The order matters because the
    // pixel translation needs the varyings that the vertex translation reports.
    bool compile_pass(const TechniqueDecl& technique, const PassDecl& pass, std::size_t pass_index,
                      ParameterTable& table, CompiledPass& out, std::string& diagnostics)
    {
        out.name = pass.name;
        out.vertex_shader = pass.vertex;
        out.pixel_shader = pass.pixel;
        const std::string vs_context = shader_context(technique, pass, pass.vertex, Stage::Vertex);
        const std::string ps_context = shader_context(technique, pass, pass.pixel, Stage::Pixel);

        std::vector<uint32_t>* spirv = nullptr;
        std::string messages;
        GlslStage vs, ps;
        GlslRequest request;
        // Both stages use the same sampler units, so a sampler keeps its unit whichever shader
        // reads it.
        request.sampler_units = units_;

        request.stage = Stage::Vertex;
        if (!spirv_of(pass.vertex, Stage::Vertex, vs_context, spirv, diagnostics))
            return false;
        if (!spirv_to_glsl(*spirv, request, vs, messages))
        {
            diagnostics = located(vs_context, entry_line(pass.vertex), messages);
            return false;
        }
        request.stage = Stage::Pixel;
        // Lets the pixel stage's inputs be matched by semantic to what this particular vertex
        // shader writes.
        request.vertex_outputs = vs.outputs;
        if (!spirv_of(pass.pixel, Stage::Pixel, ps_context, spirv, diagnostics))
            return false;
        if (!spirv_to_glsl(*spirv, request, ps, messages))
        {
            diagnostics = located(ps_context, entry_line(pass.pixel), messages);
            return false;
        }

        // Blocks are added only once both stages have translated. The vertex block comes first,
        // and when it fails the pixel block is not tried.
        if (!block_of(vs, Stage::Vertex, pass_index, vs_context, entry_line(pass.vertex), table, out.vertex_block,
                      diagnostics) ||
            !block_of(ps, Stage::Pixel, pass_index, ps_context, entry_line(pass.pixel), table, out.pixel_block,
                      diagnostics))
            return false;
        // Only samplers the pixel shader reads are recorded, so a pass touches no unit for a
        // sampler it merely could have used. The translation gives name and unit; the texture and
        // states come from the declaration.
        for (const auto& [name, unit] : ps.samplers)
            for (const SamplerDecl& s : source_.samplers)
                if (s.name == name)
                    out.samplers.push_back({unit, s.name, s.texture, s.states});
        out.integer_blend_indices = vs.integer_blend_indices;
        out.vertex_glsl = std::move(vs.glsl);
        out.pixel_glsl = std::move(ps.glsl);
        return true;
    }

    const EffectSource& source_;
    std::map<std::string, unsigned> units_;
    std::map<std::string, std::vector<uint32_t>> vertex_spirv_, pixel_spirv_; // by entry point
};

} // namespace

namespace
{

// Does the whole compilation on the calling thread and turns standard exceptions into diagnostics.
// `effect` is set only at the very end, so a non-null pointer means that every pass compiled.
EffectCompilation compile_here(const char* text, std::size_t length)
{
    EffectCompilation result;
    try
    {
        EffectSource source;
        if (!parse_effect_source(text, length, source, result.diagnostics))
            return result;
        auto effect = std::make_shared<CompiledEffect>();
        if (!Compiler(source).run(*effect, result.diagnostics))
            return result;
        result.effect = std::move(effect);
    }
    catch (const std::bad_alloc&)
    {
        // Starts again from an empty result, so that no partial state remains beside the message.
        result = EffectCompilation();
        result.diagnostics = "out of memory while compiling the effect";
    }
    catch (const std::exception& e)
    {
        result = EffectCompilation();
        result.diagnostics = std::string("the effect compiler failed: ") + e.what();
    }
    return result;
}

// glslang's parser and SPIRV-Cross recurse as deep as a text's expression chains and branches go. The front end
// bounds those; this stack holds the deepest text within the bounds, whatever thread asks for the compile (the
// engine thread's stack is the system's choice).
constexpr std::size_t kCompilerStack = std::size_t(64) << 20;

// Lives on the stack of the thread that waits, and `text` is borrowed from its caller. Both stay
// valid only because compile_effect_uncached joins before it returns.
struct CompileJob
{
    const char* text;
    std::size_t length;
    EffectCompilation result;
};

// An exception leaving a thread function would end the process; compile_here catches the standard
// ones and reports them in the result instead.
void* run_compile_job(void* argument)
{
    CompileJob* job = static_cast<CompileJob*>(argument);
    job->result = compile_here(job->text, job->length);
    return nullptr;
}

} // namespace

// Runs compile_here on a thread of its own, for the sake of its stack size, and waits for it. The
// caller sees an ordinary blocking call.
EffectCompilation compile_effect_uncached(const char* text, std::size_t length)
{
    CompileJob job{text, length, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_t thread;
    // The thread is created only if the stack size was accepted; otherwise it could run with a
    // smaller default stack.
    const bool started = pthread_attr_setstacksize(&attributes, kCompilerStack) == 0 &&
                         pthread_create(&thread, &attributes, run_compile_job, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        return compile_here(text, length); // ordinary texts need little stack
    // The join also orders memory: the result written by the other thread may be read only after
    // it.
    pthread_join(thread, nullptr);
    return std::move(job.result);
}

// Looks the text up by its full bytes, so two texts share a result only when they are identical to
// the last byte.
EffectCompilation compile_effect(const char* text, std::size_t length)
{
    static std::mutex lock;
    static std::unordered_map<std::string, std::shared_ptr<const CompiledEffect>> compiled;
    // Null, empty and overlong texts bypass the cache: no key is built from them, and the front
    // end gets to judge them.
    if (!text || length == 0 || length > kMaxEffectLength)
        return compile_effect_uncached(text, length);
    try
    {
        std::string key(text, length);
        // Held through the compilation too. A second caller with the same text waits and then
        // finds the finished effect instead of compiling it again.
        std::lock_guard<std::mutex> hold(lock);
        const auto found = compiled.find(key);
        if (found != compiled.end())
            return {found->second, std::string()};
        EffectCompilation result = compile_effect_uncached(text, length);
        // A failed text is compiled anew on each call, which gives each caller its diagnostics.
        if (result.effect)
            compiled.emplace(std::move(key), result.effect);
        return result;
    }
    catch (const std::bad_alloc&)
    {
        return {nullptr, "out of memory while compiling the effect"};
    }
}

} // namespace platform::d3dx9::effect
