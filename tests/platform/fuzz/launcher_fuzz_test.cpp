// Damaged launcher text through the launcher reader under AddressSanitizer: a name comes only from a readable
// key file, and the reader stays within the text it was given.
#include "fuzz_support.h"
#include "win32/shell/shell_items.h"

namespace
{

// Counts the inputs that parse_launcher accepts and checks only those: each must have a display
// name and at least one icon name. A refused input is a valid outcome.
TEST(LauncherFuzz, DamagedLaunchersAreReadWithinTheirText)
{
    zmvo_fuzz::Mutator mutator(zmvo_fuzz::corpus("launcher"),
                               {"[Desktop Entry]",
                                "[",
                                "]",
                                "Name=",
                                "Name[fr]=",
                                "Icon=",
                                "=",
                                "\\",
                                "\\s",
                                "\\n",
                                "\\;",
                                ";",
                                "#",
                                "\n",
                                "\r\n",
                                "\xC3\xA9",
                                "\xFF",
                                "@",
                                "_",
                                std::string(1, '\0')},
                               20261221);
    long named = 0;
    const long inputs = zmvo_fuzz::run(mutator, [&](const zmvo_fuzz::Bytes& bytes) {
        const zmvo_fuzz::ExactBlock block(bytes);
        const std::string text(reinterpret_cast<const char*>(block.data), block.size);
        platform::win32::shell::FileDescription description;
        if (platform::win32::shell::parse_launcher(text, &description))
        {
            // A failed ASSERT returns from the lambda only; the test is marked failed, and run
            // goes on with the next input.
            ASSERT_FALSE(description.display_name.empty());
            ASSERT_FALSE(description.icon_names.empty());
            ++named;
        }
    });
    EXPECT_GT(inputs, 100);
    // Damage must leave some launchers readable, otherwise the assertions inside the if would
    // never have run.
    EXPECT_GT(named, 0);
}

} // namespace
