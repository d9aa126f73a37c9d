// Damaged .reg text through the registry's reader under AddressSanitizer: every line is taken or refused without
// reading outside the text, and what lands in the tree is consistent.
#include "fuzz_support.h"
#include "win32/registry/registry_tree.h"

namespace
{

using platform::win32::registry::Key;
using platform::win32::registry::Tree;

// Every key and value below key; text values keep their terminating zero.
size_t check(const Key& key)
{
    // Counts the values of this key and, by recursion, those of all keys below it. The checks are
    // EXPECTs because ASSERT needs a function returning void.
    size_t values = key.values.size();
    // Types 1 and 2 are REG_SZ and REG_EXPAND_SZ.
    for (const auto& value : key.values)
        if (value.type == 1 || value.type == 2)
        {
            EXPECT_FALSE(value.data.empty());
            // The empty test comes first because back() must not be called on an empty vector.
            EXPECT_TRUE(value.data.empty() || value.data.back() == 0);
        }
    for (const auto& child : key.children)
    {
        EXPECT_NE(child, nullptr);
        EXPECT_FALSE(child->name.empty());
        values += check(*child);
    }
    return values;
}

TEST(RegFuzz, DamagedRegistryFilesAreReadWithinTheirText)
{
    // A fixed HOME, set before any text is read, keeps results independent of the machine's user.
    setenv("HOME", "/home/fuzz", 1);
    zmvo_fuzz::Mutator mutator(zmvo_fuzz::corpus("reg"),
                               {"[",
                                "]",
                                "[-",
                                "\\",
                                "\\\\",
                                "\"",
                                "\"=\"",
                                "@=",
                                "=-",
                                "dword:",
                                "hex:",
                                "hex(2):",
                                "hex(7):",
                                "hex(0):",
                                ",\\\n",
                                "ff,",
                                "00,",
                                "%HOME%",
                                "%",
                                "\r\n",
                                "\n",
                                ";",
                                "HKEY_CURRENT_USER\\",
                                "HKLM\\",
                                "\xFF\xFE",
                                "\x00\xD8",
                                "\x00\xDC"},
                               20261220);
    long accepted = 0;
    size_t values = 0;
    const long inputs = zmvo_fuzz::run(mutator, [&](const zmvo_fuzz::Bytes& bytes) {
        const zmvo_fuzz::ExactBlock block(bytes);
        const std::string text(reinterpret_cast<const char*>(block.data), block.size);
        // A new tree for each input, so that nothing left by an earlier one can hide or cause a
        // failure.
        Tree tree;
        accepted += platform::win32::registry::apply_reg_text(tree, text, "fuzz") ? 1 : 0;
        // Runs whether the text was accepted or refused: whatever did reach the tree has to be
        // well formed.
        values += check(tree.current_user) + check(tree.local_machine);
        // substr takes what there is when the text is shorter than 64 bytes, so an empty text is
        // fine here.
        for (const auto& part : platform::win32::registry::split_key_path(text.substr(0, 64)))
            ASSERT_FALSE(part.empty());
        const std::string quoted = platform::win32::registry::reg_quote(text.substr(0, 64));
        // Quoting may add characters but not lose them: a 10-byte text must give at least 10, a
        // 500-byte one at least 64.
        ASSERT_GE(quoted.size(), std::min<size_t>(text.size(), 64));
    });
    EXPECT_GT(inputs, 100);
    EXPECT_GT(accepted, 0);
    // With no values at all, the checks on stored data would have passed without testing anything.
    EXPECT_GT(values, 0u);
}

} // namespace
