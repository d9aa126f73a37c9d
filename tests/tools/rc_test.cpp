// The resource compiler: the table it writes for a small script, and its refusal of a broken one.
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

void write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int run(const std::string& dir, const std::string& script)
{
    const char* tool = std::getenv("ZMVO_RC");
    if (!tool)
        return -1;
    std::string command = std::string("'") + tool + "' '" + dir + "/" + script + "' --search '" + dir + "' --asm '" +
                          dir + "/out.S' --table '" + dir + "/out.cpp' 2> '" + dir + "/errors.txt'";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ResourceCompiler, TableNamesLanguagesAndSizes)
{
    ASSERT_NE(std::getenv("ZMVO_RC"), nullptr);
    zmvo_test::TempFolder folder;
    const std::string dir = folder.path();
    ASSERT_FALSE(dir.empty());
    write(dir + "/a.bin", "hello");
    write(dir + "/b.bin", std::string(1000, 'x'));
    write(dir + "/test.rc", "// comment line\n"
                            "LANGUAGE 0x09, 0x01\n"
                            "121 FILE \"a.bin\"\n"
                            "LANGUAGE 7, 1 // German\n"
                            "Logo 10 \"b.bin\"  // a named resource of an integer type\n");
    ASSERT_EQ(run(dir, "test.rc"), 0) << read(dir + "/errors.txt");
    std::string table = read(dir + "/out.cpp"), assembly = read(dir + "/out.S");
    EXPECT_NE(table.find("{\"FILE\", 0, nullptr, 121, 1033, zmvo_resource_0, 5u}"), std::string::npos) << table;
    EXPECT_NE(table.find("{nullptr, 10, \"Logo\", 0, 1031, zmvo_resource_1, 1000u}"), std::string::npos) << table;
    EXPECT_NE(table.find("platform_linked_resources = {entries, 2}"), std::string::npos);
    EXPECT_NE(assembly.find(".balign 16"), std::string::npos);
    EXPECT_NE(assembly.find(".incbin \"" + dir + "/a.bin\""), std::string::npos);
}

TEST(ResourceCompiler, BrokenScriptsFailWithTheirLine)
{
    zmvo_test::TempFolder folder;
    const std::string dir = folder.path();
    ASSERT_FALSE(dir.empty());
    write(dir + "/missing.rc", "LANGUAGE 9, 1\n\n121 FILE \"absent.bin\"\n");
    EXPECT_NE(run(dir, "missing.rc"), 0);
    EXPECT_NE(read(dir + "/errors.txt").find("missing.rc:3:"), std::string::npos) << read(dir + "/errors.txt");
    write(dir + "/garbled.rc", "121 FILE\n");
    EXPECT_NE(run(dir, "garbled.rc"), 0);
    EXPECT_NE(read(dir + "/errors.txt").find("garbled.rc:1:"), std::string::npos);
}

} // namespace
