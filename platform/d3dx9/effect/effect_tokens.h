// The effect text as tokens, for the front end's global-scope reader.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::d3dx9::effect
{

enum class TokenKind
{
    Identifier,
    Number,
    String,
    Punct,
    End,
};

constexpr std::size_t kNoMatch = std::size_t(-1);

struct Token
{
    TokenKind kind;
    std::size_t begin, end; // byte range in the text
    int line;
    std::size_t match = kNoMatch; // for ( [ {: the index of the closing bracket, and back
};

// ASCII case-insensitive equality: effect keywords, states and values ignore case.
bool ieq(const std::string& a, const char* b);

// "line N: what".
std::string at_line(int line, const std::string& what);

// Splits text[0, n) into tokens ending with one End token, dropping comments and white space. Refuses, with one
// diagnostic, unclosed comments, strings and brackets, mismatched brackets, nesting deeper than kMaxNesting,
// more than kMaxTokens tokens or kMaxBranches branches, preprocessor directives and bytes outside printable ASCII
// (except inside comments).
bool tokenize(const char* text, std::size_t n, std::vector<Token>& tokens, std::string& diagnostic);

// A number token as HLSL writes it (1, 1.5f, .5h, 1e-3, 0x1F), independent of the C locale.
bool parse_number(const std::string& text, double& value);

// A whole, non-negative number token below 2^32.
bool parse_count(const std::string& text, unsigned long long& value);

} // namespace platform::d3dx9::effect
