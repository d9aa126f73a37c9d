// The seed corpus on disk.
#include "fuzz_support.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <iterator>

namespace zmvo_fuzz
{

// Turns each directory entry without a leading dot into one seed of raw bytes. A folder that can't
// be opened gives an empty list, while Mutator::next needs at least one seed.
std::vector<Bytes> corpus(const std::string& folder)
{
    const char* source = std::getenv("ZMVO_SOURCE_DIR");
    const std::string path = std::string(source ? source : ".") + "/tests/platform/fuzz/corpus/" + folder;
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str()))
    {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(dir);
    }
    // readdir promises no order, and Mutator picks seeds by index, so sorting keeps a fixed random
    // seed repeatable.
    std::sort(names.begin(), names.end());
    std::vector<Bytes> seeds;
    for (const std::string& name : names)
    {
        std::ifstream in(path + "/" + name, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

} // namespace zmvo_fuzz
