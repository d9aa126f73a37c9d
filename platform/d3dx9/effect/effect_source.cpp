// The effect front end: a global-scope reader for the effect-only declarations.
//
// Only the global scope is read: function bodies and structures are skipped as balanced brackets and left to
// glslang, which knows HLSL far better than a second parser would. What is cut is replaced by blanks that keep
// every newline, so glslang's line numbers are the effect text's. The alternative, preprocessing the text with
// glslang first, would accept macros but shift lines and hand the parse two dialects; effect texts here carry no
// directives, so directives are refused instead.
#include "d3dx9/effect/effect_source.h"

#include "d3dx9/effect/effect_tokens.h"
#include "d3dx9/effect/sampler_states.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace platform::d3dx9::effect
{

namespace
{

// floatN, floatRxC, int, bool, half … as a parameter shape.
bool numeric_type(const std::string& word, ParameterType& type, ParameterClass& cls, unsigned& rows, unsigned& columns)
{
    // No name here is a prefix of another, so at most one row can match a word and the order of
    // the rows does not matter.
    static const struct
    {
        const char* name;
        ParameterType type;
    } bases[] = {{"bool", ParameterType::Bool},
                 {"int", ParameterType::Int},
                 {"half", ParameterType::Float},
                 {"float", ParameterType::Float}};
    for (const auto& base : bases)
    {
        const std::size_t n = std::strlen(base.name);
        // A word shorter than the base compares unequal, so the substr below starts inside the
        // word or at its end.
        if (word.compare(0, n, base.name) != 0)
            continue;
        const std::string rest = word.substr(n);
        auto dim = [](char c) { return c >= '1' && c <= '4'; };
        // Written before the suffix is judged: "float5" sets the type to Float and still returns
        // false. The outputs mean something only when the result is true.
        type = base.type;
        if (rest.empty())
        {
            cls = ParameterClass::Scalar;
            rows = columns = 1;
            return true;
        }
        // "float3" leaves "3" and gives 1 row of 3 columns. "float1" is a vector of one column,
        // not a scalar.
        if (rest.size() == 1 && dim(rest[0]))
        {
            cls = ParameterClass::Vector;
            rows = 1;
            columns = unsigned(rest[0] - '0');
            return true;
        }
        // Rows come first: "float4x3" leaves "4x3" and gives 4 rows and 3 columns. A longer suffix
        // such as "4x3x2" fails the size test and is no numeric type.
        if (rest.size() == 3 && dim(rest[0]) && rest[1] == 'x' && dim(rest[2]))
        {
            cls = ParameterClass::Matrix;
            rows = unsigned(rest[0] - '0');
            columns = unsigned(rest[2] - '0');
            return true;
        }
    }
    return false;
}

// The names with a dimension must match exactly; the bare word goes through ieq. declaration()
// asks this before it tries the numeric types.
bool is_texture_type(const std::string& w)
{
    return ieq(w, "texture") || w == "texture1D" || w == "texture2D" || w == "texture3D" || w == "textureCUBE" ||
           w == "Texture1D" || w == "Texture2D" || w == "Texture3D" || w == "TextureCube";
}

// A match sends the declaration to samplers(), which turns the bare `sampler` into sampler2D and
// keeps the other names as they stand.
bool is_sampler_type(const std::string& w)
{
    return w == "sampler" || w == "sampler1D" || w == "sampler2D" || w == "sampler3D" || w == "samplerCUBE";
}

// These words may stand before a type in any order and number. declaration() acts on `static` and
// `row_major` alone and steps over the rest.
bool is_modifier(const std::string& w)
{
    static const char* const modifiers[] = {"static",   "uniform",   "extern",       "shared", "const",
                                            "volatile", "row_major", "column_major", "inline", "precise"};
    for (const char* m : modifiers)
        if (w == m)
            return true;
    return false;
}

// pass_state() spells both lists out again in its diagnostic, so a profile added here has to be
// added to that text too.
const char* const kVertexProfiles[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0"};
const char* const kPixelProfiles[] = {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0"};

// One replacement in the effect text: bytes [begin, end) are blanked and `replacement` goes in
// front of the blanks. The offsets are of the original text, so they stay valid however many edits
// come before.
struct Edit
{
    std::size_t begin, end;
    std::string replacement;
};

// A one-pass recursive descent over the tokens with a single cursor, i_. Each reader starts at its
// first token, leaves i_ after what it consumed, and returns false once the diagnostic is written,
// so callers just pass the false on. Tokens are read without a bounds check: the list must end
// with an End token, and an opening bracket's `match` must be the index of its closing one.
class Parser
{
  public:
    // The text, tokens, result and diagnostic are referred to, not copied, so they must outlive
    // the parser.
    Parser(const char* text, std::size_t length, std::vector<Token>& tokens, EffectSource& out, std::string& diagnostic)
        : s_(text), n_(length), t_(tokens), out_(out), diagnostic_(diagnostic)
    {
    }

    // Dispatches on the first word of each global statement, then makes the checks that need the
    // whole text, and builds the HLSL last, when all cuts are known. On failure `out_` may be
    // partly filled; parse_effect_source() therefore passes a local object.
    bool run()
    {
        while (t_[i_].kind != TokenKind::End)
        {
            // Empty statements are allowed, such as the `;` some texts put after a function body.
            if (punct(i_, ';'))
            {
                ++i_;
                continue;
            }
            if (punct(i_, '['))
            {
                i_ = t_[i_].match + 1; // an attribute; glslang reads it
                continue;
            }
            if (t_[i_].kind != TokenKind::Identifier)
                return fail(i_, "expected a declaration, found " + describe(i_));
            const std::string word = text(i_);
            bool ok;
            if (ieq(word, "technique"))
                ok = technique();
            else if (word == "struct")
                ok = structure();
            else if (word == "cbuffer" || word == "tbuffer" || ieq(word, "technique10") || ieq(word, "technique11"))
                ok = fail(i_, "'" + word + "' does not belong in a Direct3D 9 effect");
            else
                ok = declaration();
            if (!ok)
                return false;
        }
        // The cursor rests on the End token here, so the message carries the line where the text
        // ends.
        if (out_.techniques.empty())
            return fail(i_, "the effect has no technique");
        // Checked after the loop so that a technique may stand above the functions it names. A
        // prototype alone does not satisfy this, because function() records a name only when it
        // has read a body.
        for (const TechniqueDecl& technique : out_.techniques)
            for (const PassDecl& pass : technique.passes)
                for (const ShaderDecl* shader : {&pass.vertex, &pass.pixel})
                    if (std::none_of(out_.functions.begin(), out_.functions.end(),
                                     [&](const FunctionDecl& f) { return f.name == shader->entry; }))
                        return fail_line(shader->line, "the entry point '" + shader->entry +
                                                           "' is not a function defined in the effect");
        out_.hlsl = rewrite();
        return true;
    }

  private:
    // Tokens and their text.
    std::string text(std::size_t k) const
    {
        return std::string(s_ + t_[k].begin, t_[k].end - t_[k].begin);
    }
    // The kind is tested first, so the text is not read at the End token. Just the first character
    // of the token is compared.
    bool punct(std::size_t k, char c) const
    {
        return t_[k].kind == TokenKind::Punct && s_[t_[k].begin] == c;
    }
    bool identifier(std::size_t k) const
    {
        return t_[k].kind == TokenKind::Identifier;
    }
    // Names a token for a diagnostic. Anything over 40 bytes is shortened, so that a long token
    // does not swamp the message.
    std::string describe(std::size_t k) const
    {
        if (t_[k].kind == TokenKind::End)
            return "the end of the text";
        std::string w = text(k);
        if (w.size() > 40)
            w = w.substr(0, 40) + "…";
        return "'" + w + "'";
    }
    // Returns false in every case, which lets a reader report and leave with one `return
    // fail(...)`.
    bool fail_line(int line, const std::string& what)
    {
        diagnostic_ = at_line(line, what);
        return false;
    }
    bool fail(std::size_t k, const std::string& what)
    {
        return fail_line(t_[k].line, what);
    }
    // Moves the cursor only on success; on failure it still points at the offending token, whose
    // line and text go into the message.
    bool expect(char c, const std::string& context)
    {
        if (punct(i_, c))
        {
            ++i_;
            return true;
        }
        return fail(i_, std::string("expected '") + c + "' " + context + ", found " + describe(i_));
    }
    // After success the name is the token at i_ - 1. Callers rely on that for its line and for
    // diagnostics.
    bool expect_identifier(const std::string& what, const std::string& context, std::string& name)
    {
        if (!identifier(i_))
            return fail(i_, "expected " + what + " " + context + ", found " + describe(i_));
        name = text(i_++);
        return true;
    }

    // Cuts tokens [first, last] from glslang's text, putting `replacement` in their place.
    void cut(std::size_t first, std::size_t last, std::string replacement = std::string())
    {
        // Both token indices are inclusive, while the stored byte range ends just past the last
        // token. Edits are appended, so callers must cut from front to back to keep edits_ in text
        // order.
        edits_.push_back({t_[first].begin, t_[last].end, std::move(replacement)});
    }

    // Cuts a whole statement, dropping the cuts made inside it while it was read.
    void cut_whole(std::size_t first, std::size_t last, std::string replacement = std::string())
    {
        const std::size_t begin = t_[first].begin;
        // The text is read left to right, so an edit at or after this statement's start was made
        // inside it. Left in place, it would overlap the whole cut and break the disjoint order
        // that rewrite() needs.
        edits_.erase(std::remove_if(edits_.begin(), edits_.end(), [&](const Edit& e) { return e.begin >= begin; }),
                     edits_.end());
        cut(first, last, std::move(replacement));
    }

    // Copies the text between the edits and, for each edit, writes the replacement followed by one
    // blank per byte cut. `sampler s;` becomes `sampler2D s;` and ten blanks: the line grows, but
    // the number of lines stays the same.
    std::string rewrite() const
    {
        std::string hlsl;
        hlsl.reserve(n_);
        std::size_t at = 0;
        for (const Edit& e : edits_)
        {
            // Needs e.begin >= at. With overlapping or unordered edits this unsigned difference
            // would wrap to a huge length.
            hlsl.append(s_ + at, e.begin - at);
            hlsl += e.replacement;
            for (std::size_t k = e.begin; k < e.end; ++k)
                hlsl += s_[k] == '\n' ? '\n' : ' ';
            at = e.end;
        }
        // The rest after the last edit, or the whole text when nothing was cut.
        hlsl.append(s_ + at, n_ - at);
        return hlsl;
    }

    // Numbers, textures and samplers share this one set of names, so a texture and a float cannot
    // both be called the same. Functions, static globals and techniques do not enter it.
    bool declare(const std::string& name, std::size_t k)
    {
        if (!names_.insert(name).second)
            return fail(k, "the parameter '" + name + "' is declared twice");
        return true;
    }

    // struct NAME { … };
    bool structure()
    {
        ++i_;
        std::string name;
        if (!expect_identifier("a name", "after 'struct'", name))
            return false;
        if (!punct(i_, '{'))
            return fail(i_, "expected '{' after 'struct " + name + "', found " + describe(i_));
        // Jumps from `{` past its `}` without looking at the members.
        i_ = t_[i_].match + 1;
        structs_.insert(name);
        // The `;` must follow the brace directly, so a structure that also declares a variable,
        // `struct S { ... } s;`, is refused.
        return expect(';', "after the structure " + name);
    }

    // Skips `< … >` of annotations starting at i_, cutting them. Annotations may hold braces and strings.
    bool annotations()
    {
        // The opening token is kept for the diagnostic: when no `>` turns up, the line where the
        // annotations began is more use than the place where the search stopped.
        const std::size_t open = i_++;
        while (!punct(i_, '>'))
        {
            // A closing bracket met here belongs to something around the annotations, so the `>`
            // is missing. Brackets opened inside are jumped over whole and do not reach this test.
            if (t_[i_].kind == TokenKind::End || punct(i_, '}') || punct(i_, ')') || punct(i_, ']'))
                return fail(open, "the annotations opened here are not closed with '>'");
            i_ = (punct(i_, '{') || punct(i_, '(') || punct(i_, '[')) ? t_[i_].match + 1 : i_ + 1;
        }
        // Takes both angle brackets along. Inside a texture, sampler or technique, cut_whole()
        // later replaces this cut with the larger one.
        cut(open, i_);
        ++i_;
        return true;
    }

    // `vector<float, 4>` or `matrix<float, 4, 4>` after the word at i_ - 1.
    bool template_type(const std::string& word, std::string& base, unsigned& rows, unsigned& columns)
    {
        // The bare words have a shape of their own: `vector` stands for float4 and `matrix` for
        // float4x4. These values are returned when no `<` follows.
        const bool matrix = word == "matrix";
        base = "float";
        rows = matrix ? 4 : 1;
        columns = 4;
        if (!punct(i_, '<'))
            return true;
        ++i_;
        if (!expect_identifier("a scalar type", "in '" + word + "<…>'", base))
            return false;
        // Where each size goes: a matrix gives rows and then columns, a vector its columns alone.
        // `matrix<float, 3, 4>` sets rows 3 and columns 4; `vector<float, 3>` keeps rows 1 and
        // sets columns 3.
        unsigned* dims[2] = {matrix ? &rows : &columns, &columns};
        for (int d = 0; d < (matrix ? 2 : 1); ++d)
        {
            if (!expect(',', "in '" + word + "<…>'"))
                return false;
            unsigned long long v = 0;
            if (t_[i_].kind != TokenKind::Number || !parse_count(text(i_), v) || v < 1 || v > 4)
                return fail(i_, "expected a size from 1 to 4 in '" + word + "<…>', found " + describe(i_));
            *dims[d] = unsigned(v);
            ++i_;
        }
        return expect('>', "to close '" + word + "<…>'");
    }

    // Global declarations: functions, parameters, textures and samplers.
    bool declaration()
    {
        // Marks the first modifier, not the type, so that textures() and samplers() cut the
        // modifiers together with the rest.
        const std::size_t start = i_;
        bool is_static = false, row_major = false;
        while (identifier(i_) && is_modifier(text(i_)))
        {
            is_static = is_static || text(i_) == "static";
            row_major = row_major || text(i_) == "row_major";
            ++i_;
        }
        std::string type_word;
        if (!expect_identifier("a type", "at global scope", type_word))
            return false;
        // Taken before template_type() moves the cursor, so a complaint about the type points at
        // the type word and not at its `>`.
        const std::size_t type_token = i_ - 1;
        std::string template_base;
        unsigned template_rows = 0, template_columns = 0;
        const bool templated = type_word == "vector" || type_word == "matrix";
        if (templated && !template_type(type_word, template_base, template_rows, template_columns))
            return false;
        std::string name;
        if (!expect_identifier("a name", "after the type '" + type_word + "'", name))
            return false;

        // The parenthesis is what tells a function from a variable. This comes before the static
        // test so that a static function is still recorded and can serve as an entry point.
        if (punct(i_, '('))
            return function(name);
        // A static global is the shader's own variable and not a parameter: it is left in the
        // text, initial value included, and not recorded.
        if (is_static)
            return skip_statement();

        if (is_texture_type(type_word))
            return textures(start, name);
        if (is_sampler_type(type_word))
            return samplers(start, type_word, name);

        ParameterDecl p;
        bool known = false;
        if (templated)
        {
            // The element type must be a scalar: for `vector<float2, 4>` numeric_type() answers
            // Vector and the type is refused. A good base yields a 1 by 1 shape, which the next
            // lines replace with the template's.
            known = numeric_type(template_base, p.type, p.cls, p.rows, p.columns) && p.cls == ParameterClass::Scalar;
            p.cls = type_word == "matrix" ? ParameterClass::Matrix : ParameterClass::Vector;
            p.rows = template_rows;
            p.columns = template_columns;
        }
        else
            known = numeric_type(type_word, p.type, p.cls, p.rows, p.columns);
        if (!known)
        {
            // Structures get a message of their own. This works for those declared above, since
            // structs_ is filled as the text is read.
            if (structs_.count(type_word))
                return fail(type_token, "the parameter '" + name + "' has the structure type '" + type_word +
                                            "'; parameters are scalars, vectors, matrices, textures or samplers");
            return fail(type_token, "'" + type_word +
                                        "' is not a parameter type this effect framework knows "
                                        "(bool, int, half, float, their vectors and matrices, "
                                        "texture, sampler)");
        }
        // Recorded for the caller of the parser; the `row_major` word itself also stays in the
        // text for glslang.
        p.row_major = row_major;
        // From here the shape is common to the whole list of names; array size, semantic and
        // default belong to each name.
        return parameters(p, name);
    }

    bool function(const std::string& name)
    {
        // Called with the cursor on `(`, so the token before it is the name.
        const int line = t_[i_ - 1].line;
        i_ = t_[i_].match + 1;
        // The semantic of the return value is checked for form and left in the text, unlike a
        // parameter's, which declarator_tail() cuts.
        if (punct(i_, ':'))
        {
            ++i_;
            std::string semantic;
            if (!expect_identifier("a semantic", "after the parameters of " + name, semantic))
                return false;
        }
        // A prototype: accepted, but kept out of out_.functions, because an entry point needs a
        // body.
        if (punct(i_, ';'))
        {
            ++i_;
            return true;
        }
        if (!punct(i_, '{'))
            return fail(i_, "expected the body of the function " + name + ", found " + describe(i_));
        i_ = t_[i_].match + 1;
        // Overloads add one entry each under the same name; run() asks only whether some entry has
        // the name.
        out_.functions.push_back({name, line});
        return true;
    }

    // Moves past the next `;` outside brackets and cuts nothing, so glslang sees the statement as
    // written. A `}` or the end of the text before it means that the `;` is missing.
    bool skip_statement()
    {
        while (!punct(i_, ';'))
        {
            if (t_[i_].kind == TokenKind::End || punct(i_, '}'))
                return fail(i_, "expected ';' to end the declaration, found " + describe(i_));
            i_ = (punct(i_, '{') || punct(i_, '(') || punct(i_, '[')) ? t_[i_].match + 1 : i_ + 1;
        }
        ++i_;
        return true;
    }

    // After a declarator's name: `: SEMANTIC`, `: register(…)`, `< annotations >`. Cuts what glslang needs not
    // see; returns the semantic.
    bool declarator_tail(const std::string& name, std::string& semantic, bool keep_register)
    {
        // The parts may come in any order, so the loop goes on until a token starts none of them.
        // That token, such as `=`, `,` or `;`, is left to the caller.
        for (;;)
        {
            if (punct(i_, ':'))
            {
                const std::size_t colon = i_++;
                std::string word;
                if (!expect_identifier("a semantic", "after '" + name + " :'", word))
                    return false;
                // These two words follow the same colon as a semantic but are not one, so they do
                // not count towards the single semantic allowed. The bracket's content is skipped
                // unread.
                if (word == "register" || word == "packoffset")
                {
                    if (!punct(i_, '('))
                        return fail(i_, "expected '(' after '" + word + "', found " + describe(i_));
                    i_ = t_[i_].match + 1;
                    // Number parameters keep their register for glslang. For textures and samplers
                    // it goes, as the whole statement does in the end.
                    if (!keep_register)
                        cut(colon, i_ - 1);
                    continue;
                }
                if (!semantic.empty())
                    return fail(colon, "'" + name + "' has a second semantic, '" + word + "'");
                semantic = word;
                // Takes the colon with the word: `float4 c : COLOR : register(c0);` keeps `:
                // register(c0)` and has blanks for `: COLOR`.
                cut(colon, i_ - 1);
                continue;
            }
            if (punct(i_, '<'))
            {
                if (!annotations())
                    return false;
                continue;
            }
            return true;
        }
    }

    // Number parameters: NAME [N] : SEMANTIC < … > = default, …;
    bool parameters(const ParameterDecl& shape, std::string name)
    {
        for (;;)
        {
            // A fresh copy for each name: in `float a[2], b;` the array size of `a` must not carry
            // over to `b`.
            ParameterDecl p = shape;
            p.name = name;
            p.line = t_[i_ - 1].line;
            if (!declare(name, i_ - 1))
                return false;
            if (punct(i_, '['))
            {
                const std::size_t open = i_++;
                unsigned long long count = 0;
                // The size must be a plain number; a named constant is refused, since no
                // expressions are evaluated here. The kind is tested first, so parse_count() sees
                // number tokens only.
                if (t_[i_].kind != TokenKind::Number || !parse_count(text(i_), count) || count < 1 ||
                    count > kMaxArrayElements)
                    return fail(i_, "expected the array size of '" + name + "' as a number from 1 to " +
                                        std::to_string(kMaxArrayElements) + ", found " + describe(i_));
                ++i_;
                // The bracket must close right after the number. In `[4]` the closing token is the
                // one now at the cursor; in `[2 + 2]` it lies further on and the size is refused.
                if (t_[open].match != i_)
                    return fail(i_, "expected ']' after the array size of '" + name + "', found " + describe(i_));
                ++i_;
                if (punct(i_, '['))
                    return fail(i_, "'" + name + "' is an array of arrays, which the effect framework cannot set");
                p.elements = unsigned(count);
                // Kept apart from the count because `[1]` also has one element and is still an
                // array.
                p.is_array = true;
            }
            if (!declarator_tail(name, p.semantic, true))
                return false;
            if (punct(i_, '='))
            {
                const std::size_t equals = i_++;
                const std::size_t first = i_;
                // Finds the `,` or `;` that ends the value. Brackets are jumped over whole, so the
                // commas inside `{1, 2}` or `float2(1, 2)` do not end it.
                while (!punct(i_, ',') && !punct(i_, ';'))
                {
                    if (t_[i_].kind == TokenKind::End || punct(i_, '}'))
                        return fail(i_,
                                    "expected ';' after the default value of '" + name + "', found " + describe(i_));
                    i_ = (punct(i_, '{') || punct(i_, '(') || punct(i_, '[')) ? t_[i_].match + 1 : i_ + 1;
                }
                if (first == i_)
                    return fail(i_, "expected the default value of '" + name + "', found " + describe(i_));
                if (!defaults(first, i_, p))
                    return false;
                // The value now lives in p.defaults, so the text loses `=` and all that follows up
                // to the separator. This comes after the semantic's cut, which keeps the edits in
                // text order.
                cut(equals, i_ - 1);
            }
            out_.parameters.push_back(std::move(p));
            if (punct(i_, ';'))
            {
                ++i_;
                return true;
            }
            if (!punct(i_, ','))
                return fail(i_, "expected ';' after the declaration of '" + name + "', found " + describe(i_));
            ++i_;
            if (!expect_identifier("a name", "after ','", name))
                return false;
        }
    }

    // Reads the tokens [first, last) as one flat list of numbers in the order written; brackets
    // and commas are passed over and their nesting is not compared with the shape. `{{1, 2}, {3,
    // 4}}` gives 1, 2, 3, 4.
    bool defaults(std::size_t first, std::size_t last, ParameterDecl& p)
    {
        // The most values the parameter can take: `float4x4 m[2]` gives 4 * 4 * 2 = 32. Fewer are
        // accepted, and p.defaults then holds just those written.
        const std::size_t capacity = std::size_t(p.rows) * p.columns * p.elements;
        for (std::size_t k = first; k < last; ++k)
        {
            if (punct(k, '{') || punct(k, '}') || punct(k, ',') || punct(k, '(') || punct(k, ')'))
                continue;
            double value = 0;
            if (identifier(k))
            {
                const std::string w = text(k);
                ParameterType type;
                ParameterClass cls;
                unsigned r, c;
                // The name is dropped and its arguments are read as further values: `float2(1, 2)`
                // adds 1 and 2. The constructor's own size is not compared with anything.
                if (k + 1 < last && punct(k + 1, '(') && numeric_type(w, type, cls, r, c))
                    continue; // a constructor: float4(…)
                if (w == "true" || w == "false")
                    value = w == "true" ? 1 : 0;
                else
                    return fail(k,
                                "the default value of '" + p.name + "' must be made of numbers, found " + describe(k));
            }
            else
            {
                double sign = 1;
                // The sign is a token of its own. The k++ steps onto the number, and the loop's
                // ++k then leaves it. A sign with no number after it is left in place and fails
                // the next test.
                if ((punct(k, '-') || punct(k, '+')) && k + 1 < last && t_[k + 1].kind == TokenKind::Number)
                    sign = punct(k++, '-') ? -1 : 1;
                if (t_[k].kind != TokenKind::Number || !parse_number(text(k), value))
                    return fail(k,
                                "the default value of '" + p.name + "' must be made of numbers, found " + describe(k));
                value *= sign;
            }
            // Tested before the push, so the value that would be one too many is the one reported.
            if (p.defaults.size() >= capacity)
                return fail(k, "the default value of '" + p.name + "' has more than its " + std::to_string(capacity) +
                                   " values");
            // Stored as float whatever the parameter's type; true and false arrive as 1 and 0.
            p.defaults.push_back(float(value));
        }
        return true;
    }

    // texture NAME : SEMANTIC < … >, …;  recorded and cut whole.
    bool textures(std::size_t start, std::string name)
    {
        for (;;)
        {
            // The cursor is just past the name, both on entry from declaration() and after each
            // comma, so i_ - 1 is the name's token in every round.
            if (!declare(name, i_ - 1))
                return false;
            ParameterDecl p;
            p.name = name;
            p.type = ParameterType::Texture;
            p.cls = ParameterClass::Object;
            p.line = t_[i_ - 1].line;
            if (punct(i_, '['))
                return fail(i_, "the texture '" + name + "' is an array, which the effect framework cannot set");
            if (!declarator_tail(name, p.semantic, false))
                return false;
            // Added as soon as it is read: sampler_states() looks textures up in this list, so a
            // texture must stand above the samplers that read it.
            out_.parameters.push_back(std::move(p));
            if (punct(i_, ';'))
                break;
            if (!punct(i_, ','))
                return fail(i_, "expected ';' after the texture '" + name + "', found " + describe(i_));
            ++i_;
            if (!expect_identifier("a name", "after ','", name))
                return false;
        }
        // The cursor is on the `;`, which goes too. glslang sees blanks where the texture was
        // declared and samples through the samplers alone.
        cut_whole(start, i_);
        ++i_;
        return true;
    }

    // sampler NAME = sampler_state { STATE = VALUE; … }, …;  recorded and replaced by `sampler2D NAME;`.
    bool samplers(std::size_t start, const std::string& type_word, std::string name)
    {
        // A bare `sampler` does not say its dimension and is taken as 2D; a cube or volume sampler
        // has to be declared with its own type.
        const std::string glsl_type = type_word == "sampler" ? "sampler2D" : type_word;
        std::string replacement;
        for (;;)
        {
            if (!declare(name, i_ - 1))
                return false;
            // The unit assigned below is the index in out_.samplers, so this limit, counted over
            // the whole effect, also keeps units below kMaxSamplers.
            if (out_.samplers.size() >= kMaxSamplers)
                return fail(i_ - 1, "more than " + std::to_string(kMaxSamplers) + " samplers");
            SamplerDecl sampler;
            sampler.name = name;
            // Units follow declaration order: the first sampler gets 0, the next 1. A
            // `register(...)` on the sampler is skipped unread and does not change this.
            sampler.unit = unsigned(out_.samplers.size());
            sampler.line = t_[i_ - 1].line;
            ParameterDecl p;
            p.name = name;
            p.type = ParameterType::Sampler;
            p.cls = ParameterClass::Object;
            p.line = sampler.line;
            if (punct(i_, '['))
                return fail(i_, "the sampler '" + name + "' is an array, which the effect framework cannot set");
            if (!declarator_tail(name, p.semantic, false))
                return false;
            // The state block is optional; without one the sampler is recorded with no texture and
            // no states.
            if (punct(i_, '='))
            {
                ++i_;
                if (!identifier(i_) || !ieq(text(i_), "sampler_state"))
                    return fail(i_, "expected 'sampler_state' after '" + name + " =', found " + describe(i_));
                ++i_;
                if (!sampler_states(sampler))
                    return false;
            }
            // A sampler goes into two lists: as a parameter, with its name and semantic, and in
            // out_.samplers, with its unit, texture and states.
            out_.parameters.push_back(std::move(p));
            out_.samplers.push_back(std::move(sampler));
            // Each name gets a declaration of its own: `sampler a, b;` becomes `sampler2D
            // a;sampler2D b;`, with no newline added, so later lines keep their numbers.
            replacement += glsl_type + " " + name + ";";
            if (punct(i_, ';'))
                break;
            if (!punct(i_, ','))
                return fail(i_, "expected ';' after the sampler '" + name + "', found " + describe(i_));
            ++i_;
            if (!expect_identifier("a name", "after ','", name))
                return false;
        }
        cut_whole(start, i_, replacement);
        ++i_;
        return true;
    }

    bool sampler_states(SamplerDecl& sampler)
    {
        if (!punct(i_, '{'))
            return fail(i_, "expected '{' after 'sampler_state', found " + describe(i_));
        // The index of the closing brace bounds the loop. Each state must end with `;`, the last
        // one included, so the cursor lands exactly on the brace.
        const std::size_t close = t_[i_].match;
        ++i_;
        while (i_ < close)
        {
            std::string state;
            if (!expect_identifier("a sampler state", "in the sampler '" + sampler.name + "'", state))
                return false;
            const std::size_t state_token = i_ - 1;
            if (!expect('=', "after the sampler state " + state))
                return false;
            if (ieq(state, "Texture"))
            {
                if (!sampler.texture.empty())
                    return fail(state_token, "the sampler '" + sampler.name + "' names its texture twice");
                // Both `<name>` and `(name)` are accepted; the opening form is remembered so that
                // the closing one must agree.
                const bool angle = punct(i_, '<');
                if (!angle && !punct(i_, '('))
                    return fail(i_, "expected '<' and a texture parameter after 'Texture =', found " + describe(i_));
                ++i_;
                std::string texture;
                if (!expect_identifier("a texture parameter", "after 'Texture ='", texture))
                    return false;
                if (!expect(angle ? '>' : ')', "after the texture " + texture))
                    return false;
                // The type is tested as well as the name, so a number or another sampler of that
                // name is refused.
                const auto known = std::find_if(out_.parameters.begin(), out_.parameters.end(), [&](const auto& p) {
                    return p.name == texture && p.type == ParameterType::Texture;
                });
                // The closing bracket has been consumed, which puts the texture's name two tokens
                // back.
                if (known == out_.parameters.end())
                    return fail(i_ - 2, "the sampler '" + sampler.name + "' reads '" + texture +
                                            "', which is not a texture declared before it");
                sampler.texture = texture;
            }
            else
            {
                const SamplerStateName* known = find_sampler_state(state);
                if (!known)
                    return fail(state_token,
                                "'" + state + "' is not a sampler state (expected one of " + kSamplerStateNames + ")");
                DWORD value = 0;
                if (!state_value(*known, value))
                    return false;
                // Compared by the state's code and not by the word in the text, so two spellings
                // that lead to the same state still count as a repeat.
                for (const SamplerStateValue& v : sampler.states)
                    if (v.state == known->state)
                        return fail(state_token, "the sampler '" + sampler.name + "' sets " + known->name + " twice");
                sampler.states.push_back({known->state, value});
            }
            if (!expect(';', "after the sampler state " + state))
                return false;
        }
        ++i_;
        return true;
    }

    // Reads one value, either a name that belongs to this state or a number with an optional
    // minus. The cursor passes the value only once it has been converted, so a refusal points at
    // it.
    bool state_value(const SamplerStateName& state, DWORD& value)
    {
        const std::string what = std::string("a value of ") + state.name;
        if (identifier(i_))
        {
            if (!named_state_value(state, text(i_), value))
                return fail(i_, describe(i_) + " is not " + what);
            ++i_;
            return true;
        }
        // The minus is a separate token and applies to numbers only: a name after it fails the
        // number test below.
        const bool negative = punct(i_, '-');
        if (negative)
            ++i_;
        double v = 0;
        if (t_[i_].kind != TokenKind::Number || !parse_number(text(i_), v))
            return fail(i_, "expected " + what + ", found " + describe(i_));
        // A number that parses can still be refused here, as one that this state cannot take.
        if (!numeric_state_value(state, negative ? -v : v, value))
            return fail(i_, "expected " + what + " as a whole number, found " + describe(i_));
        ++i_;
        return true;
    }

    // technique NAME < … > { pass NAME < … > { VertexShader = compile vs_2_0 ENTRY(); PixelShader = …; } … }
    bool technique()
    {
        const std::size_t start = i_++;
        TechniqueDecl technique;
        technique.line = t_[start].line;
        if (!expect_identifier("a name", "after 'technique'", technique.name))
            return false;
        // Techniques are compared with each other only and do not use names_, so one may share its
        // name with a parameter.
        for (const TechniqueDecl& t : out_.techniques)
            if (t.name == technique.name)
                return fail(start, "the technique '" + technique.name + "' is declared twice");
        // Annotations are optional: without a `<` the reader is not called and nothing fails.
        if (punct(i_, '<') && !annotations())
            return false;
        if (!punct(i_, '{'))
            return fail(i_, "expected '{' after 'technique " + technique.name + "', found " + describe(i_));
        const std::size_t close = t_[i_].match;
        ++i_;
        while (i_ < close)
        {
            PassDecl pass;
            pass.line = t_[i_].line;
            if (!identifier(i_) || !ieq(text(i_), "pass"))
                return fail(i_, "expected 'pass' in the technique '" + technique.name + "', found " + describe(i_));
            ++i_;
            // The name of a pass may be left out; it then stays empty, and repeated pass names are
            // not refused.
            if (identifier(i_))
                pass.name = text(i_++);
            if (punct(i_, '<') && !annotations())
                return false;
            // Built once for all messages about this pass: "the pass 'P0' of 'T'", or "the pass of
            // 'T'" when it has no name.
            const std::string what = "the pass" + (pass.name.empty() ? std::string() : " '" + pass.name + "'") +
                                     " of '" + technique.name + "'";
            if (!punct(i_, '{'))
                return fail(i_, "expected '{' to open " + what + ", found " + describe(i_));
            const std::size_t pass_close = t_[i_].match;
            ++i_;
            while (i_ < pass_close)
                if (!pass_state(pass, what))
                    return false;
            ++i_;
            // An empty entry means that the shader was not set, since pass_state() fills it from
            // an identifier. Requiring both here lets run() look up both names without testing for
            // empty ones.
            if (pass.vertex.entry.empty())
                return fail_line(pass.line, what + " has no VertexShader = compile …");
            if (pass.pixel.entry.empty())
                return fail_line(pass.line, what + " has no PixelShader = compile …");
            technique.passes.push_back(std::move(pass));
        }
        ++i_;
        if (technique.passes.empty())
            return fail(start, "the technique '" + technique.name + "' has no pass");
        // The `;` after a technique is optional. It is taken in before the cut so that it is
        // blanked along with the technique.
        if (punct(i_, ';'))
            ++i_;
        // Technique syntax is not HLSL that glslang should see. The last token is i_ - 1, either
        // the closing brace or the `;` after it.
        cut_whole(start, i_ - 1);
        out_.techniques.push_back(std::move(technique));
        return true;
    }

    // Reads one statement, `VertexShader = compile vs_2_0 MAIN();` or its pixel twin, into the
    // matching half of the pass. Other states are refused, not ignored, so an effect cannot appear
    // to set something that has no result.
    bool pass_state(PassDecl& pass, const std::string& what)
    {
        std::string state;
        if (!expect_identifier("a pass state", "in " + what, state))
            return false;
        const std::size_t state_token = i_ - 1;
        const bool vertex = ieq(state, "VertexShader");
        if (!vertex && !ieq(state, "PixelShader"))
            return fail(state_token, "'" + state +
                                         "' is not a pass state this effect framework sets (expected "
                                         "VertexShader or PixelShader)");
        ShaderDecl& shader = vertex ? pass.vertex : pass.pixel;
        // A filled entry marks the shader as already set; the two may come in either order, but
        // once each.
        if (!shader.entry.empty())
            return fail(state_token, what + " sets " + state + " twice");
        if (!expect('=', "after " + state))
            return false;
        if (!identifier(i_) || !ieq(text(i_), "compile"))
            return fail(i_, "expected 'compile' after '" + state + " =', found " + describe(i_) +
                                " (both shaders are needed)");
        ++i_;
        std::string profile;
        if (!expect_identifier("a shader profile", "after 'compile'", profile))
            return false;
        const auto matches = [&](const char* p) { return ieq(profile, p); };
        // Each shader is held to its own list, so a `ps_` profile after VertexShader is refused
        // even though it is known.
        const bool known = vertex ? std::any_of(std::begin(kVertexProfiles), std::end(kVertexProfiles), matches)
                                  : std::any_of(std::begin(kPixelProfiles), std::end(kPixelProfiles), matches);
        if (!known)
            return fail(i_ - 1, "'" + profile + "' is not a " + (vertex ? "vertex" : "pixel") +
                                    " shader profile (expected " +
                                    (vertex ? "vs_1_1, vs_2_0, vs_2_a or vs_3_0"
                                            : "ps_1_1, ps_1_2, ps_1_3, ps_1_4, ps_2_0, ps_2_a, ps_2_b or ps_3_0") +
                                    ")");
        shader.profile = profile;
        // Read before the name is consumed, so this is the entry point's line; run() uses it when
        // no function of that name is found.
        shader.line = t_[i_].line;
        if (!expect_identifier("an entry point", "after '" + profile + "'", shader.entry))
            return false;
        if (!punct(i_, '('))
            return fail(i_, "expected '(' after the entry point " + shader.entry + ", found " + describe(i_));
        // For `()` the closing bracket is the very next token; any other distance means that there
        // are arguments.
        if (t_[i_].match != i_ + 1)
            return fail(i_, "the entry point " + shader.entry +
                                " is given arguments; entry points here take no uniform arguments");
        i_ += 2;
        return expect(';', "after '" + shader.entry + "()'");
    }

    const char* s_;
    std::size_t n_;
    std::vector<Token>& t_;
    EffectSource& out_;
    std::string& diagnostic_;
    // The token to be read next; it moves forward only, and no reader backs up.
    std::size_t i_ = 0;
    std::vector<Edit> edits_; // in text order, disjoint
    // Names of the number, texture and sampler parameters so far, for declare().
    std::set<std::string> names_;
    // Structure names so far; they serve a clearer message in declaration() and nothing else.
    std::set<std::string> structs_;
};

} // namespace

// Checks the length, splits the text into tokens and runs the parser over them. On false `out` is
// empty and `diagnostic` says why; on true `out` holds the declarations and the rewritten HLSL.
bool parse_effect_source(const char* text, std::size_t length, EffectSource& out, std::string& diagnostic)
{
    out = EffectSource();
    diagnostic.clear();
    if (!text || length == 0)
    {
        diagnostic = "line 1: the effect text is empty";
        return false;
    }
    if (length > kMaxEffectLength)
    {
        diagnostic = "line 1: the effect text is " + std::to_string(length) + " bytes, more than the " +
                     std::to_string(kMaxEffectLength) + " this effect framework reads";
        return false;
    }
    std::vector<Token> tokens;
    // Filled in place of `out`, so a parse that fails halfway leaves no partial declarations with
    // the caller.
    EffectSource parsed;
    if (!tokenize(text, length, tokens, diagnostic))
        return false;
    Parser parser(text, length, tokens, parsed, diagnostic);
    if (!parser.run())
        return false;
    out = std::move(parsed);
    return true;
}

} // namespace platform::d3dx9::effect
