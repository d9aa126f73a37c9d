// The effect text as tokens: identifiers, numbers, strings and punctuation, with brackets matched.
#include "d3dx9/effect/effect_tokens.h"

#include "d3dx9/effect/effect_source.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace platform::d3dx9::effect
{

namespace
{

// Takes an unsigned char because std::isalpha is undefined for negative values, which a plain char
// can hold for bytes above 0x7F.
bool is_identifier_start(unsigned char c)
{
    return std::isalpha(c) || c == '_';
}

bool is_identifier_char(unsigned char c)
{
    return std::isalnum(c) || c == '_';
}

// The word is a slice of the text with no terminating zero, so its length is compared before its
// bytes. That also keeps "double" from matching "do". Matching is case-sensitive.
bool is_branch(const char* word, std::size_t n)
{
    for (const char* b : {"if", "for", "while", "do", "switch"})
        if (std::strlen(b) == n && std::memcmp(word, b, n) == 0)
            return true;
    return false;
}

// Anything other than ( and [ yields }, so callers must pass an opening bracket.
char closing_of(char c)
{
    return c == '(' ? ')' : c == '[' ? ']' : '}';
}

} // namespace

bool ieq(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string at_line(int line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// Token offsets index into s, and brackets refer to each other by token index. Tokens are appended
// without clearing the vector first. After a failure the vector still holds what was read up to
// that point.
bool tokenize(const char* s, std::size_t n, std::vector<Token>& tokens, std::string& diagnostic)
{
    int line = 1;
    std::size_t i = 0;
    std::vector<std::size_t> open; // indices of unclosed brackets
    unsigned branches = 0;
    while (i < n)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n')
        {
            ++line;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f')
        {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '/')
        {
            // Stops on the newline without consuming it, so the branch above counts the line.
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*')
        {
            // Kept because line moves on inside the comment, while the diagnostic names where it
            // began.
            const int start = line;
            i += 2;
            while (i < n && !(s[i] == '*' && i + 1 < n && s[i + 1] == '/'))
            {
                if (s[i] == '\n')
                    ++line;
                ++i;
            }
            if (i >= n)
            {
                diagnostic = at_line(start, "the comment opened here is not closed with */");
                return false;
            }
            i += 2;
            continue;
        }
        if (c == '#')
        {
            diagnostic = at_line(line, "preprocessor directives are not supported in an effect text");
            return false;
        }
        // Starts as a one-byte punctuation token, which the branches below reclassify or extend.
        // Operators are not joined: "<=" becomes two tokens, < and =.
        Token token{TokenKind::Punct, i, i + 1, line};
        if (is_identifier_start(c))
        {
            token.kind = TokenKind::Identifier;
            while (token.end < n && is_identifier_char(static_cast<unsigned char>(s[token.end])))
                ++token.end;
        }
        else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1]))))
        {
            token.kind = TokenKind::Number;
            // A hex number may end in the digit E, so a sign after it must not be absorbed: 0x1E+2
            // is three tokens, while 1e+2 is one.
            const bool hex = c == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X');
            while (token.end < n)
            {
                const unsigned char d = static_cast<unsigned char>(s[token.end]);
                const unsigned char prev = static_cast<unsigned char>(s[token.end - 1]);
                // Takes letters, digits and dots greedily, leaving validity to parse_number. 1.2.3
                // is thus one token, which is refused there.
                if (is_identifier_char(d) || d == '.')
                    ++token.end;
                else if ((d == '+' || d == '-') && !hex && (prev == 'e' || prev == 'E'))
                    ++token.end;
                else
                    break;
            }
        }
        else if (c == '"')
        {
            token.kind = TokenKind::String;
            // A backslash takes the next byte with it, so \" does not end the string. A newline is
            // never skipped this way, which keeps strings on one line.
            while (token.end < n && s[token.end] != '"' && s[token.end] != '\n')
                token.end += (s[token.end] == '\\' && token.end + 1 < n && s[token.end + 1] != '\n') ? 2 : 1;
            if (token.end >= n || s[token.end] != '"')
            {
                diagnostic = at_line(line, "the string opened here is not closed on its line");
                return false;
            }
            ++token.end;
        }
        else if (c < 0x21 || c > 0x7E)
        {
            static const char digits[] = "0123456789ABCDEF";
            // The high four bits give the first digit and the low four the second, so byte 0xC3
            // prints as C3.
            diagnostic = at_line(line, std::string("unexpected byte 0x") + digits[c >> 4] + digits[c & 15] +
                                           " outside a comment");
            return false;
        }
        else if (c == '(' || c == '[' || c == '{')
        {
            if (int(open.size()) >= kMaxNesting)
            {
                diagnostic = at_line(line, "brackets nested deeper than " + std::to_string(kMaxNesting));
                return false;
            }
            // This token is pushed at the end of this pass, so the current size is the index it
            // will have.
            open.push_back(tokens.size());
        }
        else if (c == ')' || c == ']' || c == '}')
        {
            if (open.empty())
            {
                diagnostic = at_line(line, std::string("'") + char(c) + "' closes nothing");
                return false;
            }
            Token& opener = tokens[open.back()];
            const char expected = closing_of(s[opener.begin]);
            if (expected != char(c))
            {
                diagnostic =
                    at_line(line, std::string("expected '") + expected + "' to close the '" + s[opener.begin] +
                                      "' of line " + std::to_string(opener.line) + ", found '" + char(c) + "'");
                return false;
            }
            // Links both ends by index, letting a reader jump from either bracket to its partner.
            opener.match = tokens.size();
            token.match = open.back();
            open.pop_back();
        }
        // Tested on tokens, so words in comments or strings do not count towards the limit.
        const bool branch = token.kind == TokenKind::Identifier ? is_branch(s + i, token.end - i)
                                                                : token.kind == TokenKind::Punct && c == '?';
        if (branch && ++branches > kMaxBranches)
        {
            diagnostic = at_line(line, "more than " + std::to_string(kMaxBranches) +
                                           " branches and loops (if, for, while, do, switch, ?:)");
            return false;
        }
        i = token.end;
        if (tokens.size() >= kMaxTokens)
        {
            diagnostic = at_line(line, "the effect text has more than " + std::to_string(kMaxTokens) + " tokens");
            return false;
        }
        tokens.push_back(token);
    }
    if (!open.empty())
    {
        // With several brackets open, the innermost one is reported.
        const Token& opener = tokens[open.back()];
        diagnostic = at_line(opener.line, std::string("the '") + s[opener.begin] + "' opened here is not closed by '" +
                                              closing_of(s[opener.begin]) + "' before the end of the text");
        return false;
    }
    // The closing End token is added outside the kMaxTokens check. It is empty, sits at offset n
    // and carries the last line number.
    tokens.push_back(Token{TokenKind::End, n, n, line});
    return true;
}

// A number token as HLSL writes it (1, 1.5f, .5h, 1e-3, 0x1F), locale-free.
bool parse_number(const std::string& text, double& value)
{
    std::string body = text;
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X'))
    {
        // Only u and l are suffixes here, since f is a hex digit: 0x1F is 31, not 1 with a suffix.
        while (!body.empty() && (body.back() == 'u' || body.back() == 'U' || body.back() == 'l' || body.back() == 'L'))
            body.pop_back();
        unsigned long long v = 0;
        const char* first = body.data() + 2;
        const char* last = body.data() + body.size();
        const auto r = std::from_chars(first, last, v, 16);
        if (r.ec != std::errc() || r.ptr != last || first == last)
            return false;
        value = double(v);
        return true;
    }
    // Strips any run of suffix letters, so 1.5f is read as 1.5 and .5h as .5.
    while (!body.empty() && std::strchr("fFhHlLuU", body.back()))
        body.pop_back();
    if (body.empty())
        return false;
    const char* first = body.data();
    const char* last = body.data() + body.size();
    const auto r = std::from_chars(first, last, value, std::chars_format::general);
    // The whole body must be consumed and the result finite. On failure value may already have
    // been overwritten: 1.2.3 stores 1.2 and returns false.
    return r.ec == std::errc() && r.ptr == last && std::isfinite(value);
}

// Accepts any spelling with a whole value from 0 to 4294967295, so 4.0 gives 4 and 2.5 is refused.
// A double holds every integer in that range exactly. On failure value is left alone.
bool parse_count(const std::string& text, unsigned long long& value)
{
    double v = 0;
    if (!parse_number(text, v) || v < 0 || v != std::floor(v) || v > 4294967295.0)
        return false;
    value = static_cast<unsigned long long>(v);
    return true;
}

} // namespace platform::d3dx9::effect
