// The carried skinning effect as editable text, for tests that break it in one place.
#pragma once

#include "models/zmvoSkinningEffect.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace effect_test
{

inline std::string carried_effect()
{
    return std::string(g_szSkinningEffect, g_uSkinningEffectLength);
}

// `text` with the first `from` replaced by `to`; an absent `from` is a broken test, reported as such.
inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "the effect text no longer contains: " << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The 1-based line on which `what` first appears in `text`.
inline int line_of(const std::string& text, const std::string& what)
{
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(std::min(at, text.size())), '\n'));
}

} // namespace effect_test
