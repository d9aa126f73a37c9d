// ID3DXEffect and D3DXCreateEffect: the compiled effect's parameters held per effect object, its passes made
// current on the device, and the state a technique changes saved at Begin and restored at End.
#include "common/com_object.h"
#include "d3d9/device_bridge.h"
#include "d3dx9/effect/compiled_effect.h"
#include "d3dx9/effect/effect_programs.h"
#include "d3dx9/held_device.h"
#include "d3dx9/refuse.h"

#include <cstdio>
#include <cstring>

#include <d3dx9.h>

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace platform::d3dx9::effect
{
namespace
{

// Each line of the messages on standard error, whatever the caller asked: a broken effect never fails silently.
void write_diagnostics(const std::string& messages)
{
    // Splits at newlines so that each message gets the function's prefix; empty lines are skipped.
    std::size_t at = 0;
    while (at < messages.size())
    {
        std::size_t end = messages.find('\n', at);
        if (end == std::string::npos)
            end = messages.size();
        if (end > at)
            std::fprintf(stderr, "D3DXCreateEffect: %.*s\n", int(end - at), messages.c_str() + at);
        at = end + 1;
    }
}

// Copies the messages into a new D3DX buffer that the caller must release. A caller who passed no
// pointer wants no buffer, which counts as success.
HRESULT error_buffer(const std::string& messages, LPD3DXBUFFER* out)
{
    if (!out)
        return D3D_OK;
    LPD3DXBUFFER buffer = nullptr;
    // One byte more than the text, for the terminating zero, so the buffer can be printed as a C
    // string.
    HRESULT hr = D3DXCreateBuffer(DWORD(messages.size() + 1), &buffer);
    if (FAILED(hr))
        return hr;
    std::memcpy(buffer->GetBufferPointer(), messages.c_str(), messages.size() + 1);
    *out = buffer;
    return D3D_OK;
}

// One caller's view of a compiled effect. Programs and device blocks are shared through
// EffectPrograms, while parameter values, textures and the current technique belong to this
// object. Setters write to images_ and reach the shared blocks at once only while
// programs_->writer is this object; otherwise Pass copies the images over and takes that role.
// Begin, Pass and End must come in that order.
class Effect final : public common::ComObject<ID3DXEffect>
{
  public:
    static constexpr const char* kCreator = "D3DXCreateEffect";

    // Members are initialised in the order of their declaration: compiled_ needs programs_, and
    // images_ and textures_ need compiled_. The images are a copy of the defaults, so setting a
    // value here leaves other effect objects alone.
    Effect(IDirect3DDevice9* device, std::shared_ptr<EffectPrograms> programs)
        : device_(device), programs_(std::move(programs)), compiled_(*programs_->compiled),
          images_(compiled_.initial_images), textures_(compiled_.parameters.parameters.size(), nullptr)
    {
    }

    ~Effect() override
    {
        // An effect released between Begin and End still gives the device its earlier state back.
        if (begun_)
            End();
        for (IDirect3DBaseTexture9* texture : textures_)
            if (texture)
                texture->Release();
        // The shared programs can outlive this object. A stale pointer here could match a later
        // effect allocated at the same address, whose first Pass would then skip writing its
        // values.
        if (programs_->writer == this)
            programs_->writer = nullptr;
    }

    HRESULT GetDevice(LPDIRECT3DDEVICE9* out) override
    {
        return device_.hand_out(out, "ID3DXEffect::GetDevice");
    }

    // The handle is the address of the name inside the compiled effect, so it stays valid as long
    // as this object does and needs no release.
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override
    {
        if (parent || !name)
            return nullptr; // structures have no members here
        const int index = compiled_.parameters.find(name);
        return index < 0 ? nullptr : parameter_handle(index);
    }

    // Gives the stored string's address, not `name`, so the caller may free its own string
    // afterwards.
    D3DXHANDLE GetTechniqueByName(LPCSTR name) override
    {
        if (!name)
            return nullptr;
        for (const CompiledTechnique& technique : compiled_.techniques)
            if (technique.name == name)
                return technique.name.c_str();
        return nullptr;
    }

    D3DXHANDLE GetCurrentTechnique() override
    {
        return compiled_.techniques[technique_].name.c_str();
    }

    HRESULT ValidateTechnique(D3DXHANDLE handle) override
    {
        // Every pass was linked when the effect was made, or it would not exist.
        return technique(handle) < 0 ? invalid_call("ID3DXEffect::ValidateTechnique", "no technique %s", shown(handle))
                                     : D3D_OK;
    }

    // Refused while begun: Begin saved only the state that the current technique changes, and End
    // could not restore what another one touched.
    HRESULT SetTechnique(D3DXHANDLE handle) override
    {
        const int index = technique(handle);
        if (index < 0)
            return invalid_call("ID3DXEffect::SetTechnique", "no technique %s", shown(handle));
        if (begun_)
            return invalid_call("ID3DXEffect::SetTechnique", "between Begin and End");
        technique_ = std::size_t(index);
        return D3D_OK;
    }

    // The setters share one pattern: resolve the handle, let the typed function check and write
    // images_, then publish the changed bytes. A refused call publishes nothing.
    HRESULT SetInt(D3DXHANDLE handle, INT value) override
    {
        const int p = parameter(handle);
        if (p < 0 || !set_int(compiled_.parameters, p, value, images_))
            return refused("ID3DXEffect::SetInt", handle, p);
        publish(p, 1);
        return D3D_OK;
    }

    HRESULT SetVector(D3DXHANDLE handle, const D3DXVECTOR4* v) override
    {
        const int p = parameter(handle);
        // The null test comes before `&v->x`, which passes the vector as a run of four floats.
        if (p < 0 || !v || !set_vector(compiled_.parameters, p, &v->x, images_))
            return refused("ID3DXEffect::SetVector", handle, p);
        publish(p, 1);
        return D3D_OK;
    }

    HRESULT SetVectorArray(D3DXHANDLE handle, const D3DXVECTOR4* v, UINT count) override
    {
        const int p = parameter(handle);
        // A count of zero is accepted even with a null pointer and leaves the images unchanged.
        if (p < 0 || (!v && count > 0) ||
            (count > 0 && !set_vector_array(compiled_.parameters, p, &v->x, count, images_)))
            return refused("ID3DXEffect::SetVectorArray", handle, p, count);
        publish(p, count);
        return D3D_OK;
    }

    HRESULT SetMatrix(D3DXHANDLE handle, const D3DXMATRIX* m) override
    {
        const int p = parameter(handle);
        // As with vectors, the matrix goes down as a pointer to its first float, so null has to be
        // ruled out first.
        if (p < 0 || !m || !set_matrix(compiled_.parameters, p, &m->_11, images_))
            return refused("ID3DXEffect::SetMatrix", handle, p);
        publish(p, 1);
        return D3D_OK;
    }

    HRESULT SetMatrixArray(D3DXHANDLE handle, const D3DXMATRIX* m, UINT count) override
    {
        const int p = parameter(handle);
        // The count is tested first on both sides, so a null array is never dereferenced: with a
        // count above zero it is refused, with zero it is not touched.
        if (p < 0 || (!m && count > 0) ||
            (count > 0 && !set_matrix_array(compiled_.parameters, p, &m->_11, count, images_)))
            return refused("ID3DXEffect::SetMatrixArray", handle, p, count);
        publish(p, count);
        return D3D_OK;
    }

    HRESULT SetTexture(D3DXHANDLE handle, LPDIRECT3DBASETEXTURE9 texture) override
    {
        const int p = parameter(handle);
        if (p < 0 || compiled_.parameters.parameters[std::size_t(p)].decl.type != ParameterType::Texture)
            return refused("ID3DXEffect::SetTexture", handle, p);
        // Kept until replaced or the effect goes; it reaches the device at the next Pass only, so a texture the
        // caller put on the stage after Pass is the one the draws sample.
        if (texture)
            texture->AddRef();
        // The new texture has its reference by now, so setting the same texture again cannot drop
        // its count to zero in between.
        if (textures_[std::size_t(p)])
            textures_[std::size_t(p)]->Release();
        textures_[std::size_t(p)] = texture;
        return D3D_OK;
    }

    // Saves before anything changes, and for all passes of the technique at once, so the caller
    // may run them in any order, repeat them or leave some out.
    HRESULT Begin(UINT* passes, DWORD) override
    {
        if (begun_)
            return invalid_call("ID3DXEffect::Begin", "Begin again before End");
        IDirect3DDevice9* device = device_.get();
        // What the technique's passes change: sampler states and the textures of the samplers' stages.
        for (const CompiledPass& pass : compiled_.techniques[technique_].passes)
            for (const PassSampler& sampler : pass.samplers)
            {
                // Two passes may set the same state on the same unit; it is recorded once, and End
                // restores it once.
                for (const SamplerStateValue& state : sampler.states)
                    if (!saved_state(sampler.unit, state.state))
                    {
                        DWORD value = 0;
                        device->GetSamplerState(sampler.unit, state.state, &value);
                        saved_states_.push_back({sampler.unit, state.state, value});
                    }
                // A sampler that names no texture leaves its unit's texture alone in Pass, so
                // there is nothing to save for it.
                if (!sampler.texture.empty() && !saved_texture(sampler.unit))
                {
                    IDirect3DBaseTexture9* texture = nullptr; // the reference GetTexture gives is kept until End
                    device->GetTexture(sampler.unit, &texture);
                    saved_textures_.emplace_back(sampler.unit, texture);
                }
            }
        // Set after the saving, since from here on End and the destructor rely on the two lists.
        begun_ = true;
        if (passes)
            *passes = UINT(compiled_.techniques[technique_].passes.size());
        return D3D_OK;
    }

    // Makes one pass current in three steps: this object's values in the shared blocks, then the
    // programs, then sampler states and textures.
    HRESULT Pass(UINT index) override
    {
        if (!begun_)
            return invalid_call("ID3DXEffect::Pass", "outside Begin and End");
        const CompiledTechnique& technique = compiled_.techniques[technique_];
        if (index >= technique.passes.size())
            return invalid_call("ID3DXEffect::Pass", "pass %u of a technique of %zu", index, technique.passes.size());
        IDirect3DDevice9* device = device_.get();
        // While this object is the writer the setters keep the blocks up to date, so repeated
        // passes of one effect copy nothing. images_ and programs_->blocks share the same index.
        if (programs_->writer != this)
        {
            // Another effect object of this text wrote its own values into the shared blocks since.
            for (std::size_t b = 0; b < images_.size(); ++b)
                d3d9::write_block(programs_->blocks[b], 0, images_[b].bytes.data(), images_[b].bytes.size());
            programs_->writer = this;
        }
        // The passes of all techniques lie in one list. With techniques of two and three passes,
        // pass 1 of the second is entry 2 + 1 = 3.
        d3d9::set_shader_pass(device, programs_->passes[pass_offset(technique_) + index]);
        const CompiledPass& pass = technique.passes[index];
        for (const PassSampler& sampler : pass.samplers)
        {
            for (const SamplerStateValue& state : sampler.states)
                device->SetSamplerState(sampler.unit, state.state, state.value);
            if (!sampler.texture.empty())
            {
                // A texture name that matches no parameter, or a parameter not yet set, binds null
                // rather than leaving the previous texture on the unit.
                const int p = compiled_.parameters.find(sampler.texture);
                device->SetTexture(sampler.unit, p < 0 ? nullptr : textures_[std::size_t(p)]);
            }
        }
        return D3D_OK;
    }

    // Undoes what the passes set, then forgets the saved state so that the next Begin records
    // afresh.
    HRESULT End() override
    {
        if (!begun_)
            return invalid_call("ID3DXEffect::End", "End without Begin");
        IDirect3DDevice9* device = device_.get();
        // No shader pass stays current after End, so later draws no longer use the effect's
        // programs.
        d3d9::set_shader_pass(device, nullptr);
        for (const SavedState& saved : saved_states_)
            device->SetSamplerState(saved.unit, saved.state, saved.value);
        for (const auto& [unit, texture] : saved_textures_)
        {
            // The device takes its own reference when the texture is set, so the one held since
            // Begin can be released only afterwards. A null entry puts an empty stage back.
            device->SetTexture(unit, texture);
            if (texture)
                texture->Release();
        }
        saved_states_.clear();
        saved_textures_.clear();
        begun_ = false;
        return D3D_OK;
    }

  private:
    // One sampler state as it was before the technique ran, identified by unit and state together.
    struct SavedState
    {
        DWORD unit;
        D3DSAMPLERSTATETYPE state;
        DWORD value;
    };

    // Handles are the addresses of the compiled effect's names, so they read as names too.
    D3DXHANDLE parameter_handle(int index) const
    {
        return compiled_.parameters.parameters[std::size_t(index)].decl.name.c_str();
    }

    // A handle the effect gave, or else a name; -1 for neither.
    int parameter(D3DXHANDLE handle) const
    {
        if (!handle)
            return -1;
        const auto& parameters = compiled_.parameters.parameters;
        // Comparing addresses first finds a handle from GetParameterByName without reading the
        // string. Anything else is read as a name, so a handle must point to zero-terminated text.
        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (handle == parameters[i].decl.name.c_str())
                return int(i);
        return compiled_.parameters.find(handle);
    }

    // The same two rounds as for parameters: all addresses first, then all names.
    int technique(D3DXHANDLE handle) const
    {
        if (!handle)
            return -1;
        const auto& techniques = compiled_.techniques;
        for (std::size_t i = 0; i < techniques.size(); ++i)
            if (handle == techniques[i].name.c_str())
                return int(i);
        for (std::size_t i = 0; i < techniques.size(); ++i)
            if (techniques[i].name == handle)
                return int(i);
        return -1;
    }

    // Keeps a null handle from reaching a %s in the messages.
    static const char* shown(D3DXHANDLE handle)
    {
        return handle ? handle : "(NULL)";
    }

    // Works out after the fact why a setter failed: an unknown handle first, then too many array
    // elements, and for the rest a general message. `p` is the index the setter resolved, negative
    // when there was none.
    HRESULT refused(const char* method, D3DXHANDLE handle, int p, UINT count = 1) const
    {
        if (p < 0)
            return invalid_call(method, "no parameter %s", shown(handle));
        const ParameterDecl& decl = compiled_.parameters.parameters[std::size_t(p)].decl;
        if (decl.is_array && count > decl.elements)
            return invalid_call(method, "%u elements for %s, which holds %u", count, decl.name.c_str(), decl.elements);
        return invalid_call(method, "%s takes no such value (a NULL pointer or another type)", decl.name.c_str());
    }

    // The first of the technique's passes among all passes.
    std::size_t pass_offset(std::size_t technique) const
    {
        // Sums the sizes of the techniques before this one, so technique 0 starts at 0.
        std::size_t offset = 0;
        for (std::size_t t = 0; t < technique; ++t)
            offset += compiled_.techniques[t].passes.size();
        return offset;
    }

    // The bytes a setter changed go to the device's copies while they hold this object's values; otherwise this
    // object's next Pass writes its images whole.
    void publish(int p, unsigned count)
    {
        if (programs_->writer != this)
            return;
        const Parameter& parameter = compiled_.parameters.parameters[std::size_t(p)];
        // One parameter can sit in several blocks, for instance in the vertex and the pixel block
        // of a pass, and each copy has its own offset.
        for (const ParameterLocation& location : parameter.locations)
        {
            const ByteSpan span = written_span(parameter.decl, location, count);
            const std::vector<uint8_t>& bytes = images_[location.block].bytes;
            // Skips an empty span, and one that would read past the end of the image.
            if (span.end > span.begin && span.end <= bytes.size())
                d3d9::write_block(programs_->blocks[location.block], span.begin, bytes.data() + span.begin,
                                  span.end - span.begin);
        }
    }

    // A linear search is enough for the few states a technique sets.
    bool saved_state(DWORD unit, D3DSAMPLERSTATETYPE state) const
    {
        for (const SavedState& saved : saved_states_)
            if (saved.unit == unit && saved.state == state)
                return true;
        return false;
    }

    // Keeps each unit to one saved texture, and so to one held reference that End releases.
    bool saved_texture(DWORD unit) const
    {
        for (const auto& saved : saved_textures_)
            if (saved.first == unit)
                return true;
        return false;
    }

    // Declared first and so destroyed last, after the programs and everything else here.
    HeldDevice device_;
    std::shared_ptr<EffectPrograms> programs_;
    const CompiledEffect& compiled_;               // programs_ keeps it
    BlockImages images_;                           // this object's values
    std::vector<IDirect3DBaseTexture9*> textures_; // per parameter: the texture set (a reference held), or null
    // Zero is a valid index from the start, because D3DXCreateEffect refuses an effect without
    // techniques.
    std::size_t technique_ = 0;
    bool begun_ = false;
    std::vector<SavedState> saved_states_;                                 // recorded at Begin
    std::vector<std::pair<DWORD, IDirect3DBaseTexture9*>> saved_textures_; // with the references GetTexture gave
};

} // namespace

} // namespace platform::d3dx9::effect

using namespace platform::d3dx9;

// Compiles the text, has the programs made for this device and wraps them in an Effect. The
// include handler, the flags and the effect pool are ignored.
HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                                LPD3DXINCLUDE, DWORD, LPD3DXEFFECTPOOL, LPD3DXEFFECT* ppEffect,
                                LPD3DXBUFFER* ppCompilationErrors)
{
    static const char* const kMethod = "D3DXCreateEffect";
    // Both outputs are cleared before anything can fail, so a caller that releases whatever it
    // finds there never meets an old pointer.
    if (ppCompilationErrors)
        *ppCompilationErrors = nullptr;
    if (!ppEffect)
        return invalid_call(kMethod, "NULL effect pointer");
    *ppEffect = nullptr;
    if (!pDevice || !pSrcData || SrcDataLen == 0)
        return invalid_call(kMethod, "%s", !pDevice ? "NULL device" : "no effect text");
    // The texts compiled here define what they use; a macro given from outside would compile another text.
    if (pDefines && pDefines[0].Name)
        return invalid_call(kMethod, "macros from outside the text are not supported");
    try
    {
        const effect::EffectCompilation compiled =
            effect::compile_effect(static_cast<const char*>(pSrcData), SrcDataLen);
        // A copy, because acquire_programs gets it as a non-const argument while the compilation
        // result is const.
        std::string messages = compiled.diagnostics;
        std::shared_ptr<effect::EffectPrograms> programs;
        if (compiled.effect)
        {
            // Effect starts on technique 0 without checking, so an empty list has to be stopped
            // here.
            if (compiled.effect->techniques.empty())
                messages = "the effect has no technique";
            else
                programs = effect::acquire_programs(pDevice, compiled.effect, messages);
        }
        // Both kinds of failure meet here: a text that did not compile, and programs that could
        // not be had for the device.
        if (!programs)
        {
            effect::write_diagnostics(messages);
            // The result is ignored on purpose: if even the buffer cannot be made, the caller
            // still gets E_FAIL and the messages are already on standard error.
            effect::error_buffer(messages, ppCompilationErrors);
            return refuse(E_FAIL, kMethod, "the effect does not compile (see the messages above)");
        }
        // The effect object takes over this share of the programs, which keeps the compiled effect
        // behind its compiled_ reference alive.
        return create_held<effect::Effect>(pDevice, ppEffect, std::move(programs));
    }
    catch (const std::bad_alloc&)
    {
        // Covers the allocations made outside the compiler, which handles its own and reports them
        // as a failed compilation.
        return refuse(E_OUTOFMEMORY, kMethod, "no memory for the effect");
    }
}
