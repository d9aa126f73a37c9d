// Reads the generator's manifest so that tests take the data's figures from the data, never from the code.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zmvo_test
{

// Turns a tab-separated text file into lookup tables that tests compare the loaded data with.
// load_manifest passes each line through split_tabs, and the first field picks the kind of record.
// The model, joint and motion records of one name meet in the same ManifestModel, created by
// whichever comes first, so their kinds may be mixed in the file. Paths start from the
// ZMVO_BINARY_DIR environment variable, or the current directory without it.
struct ManifestEntry
{
    int resource = 0;
    int order = 0;
    std::string name;
    unsigned long packed = 0, unpacked = 0;
};

struct ManifestModel
{
    std::map<std::string, std::string> fields;
    std::vector<std::pair<std::string, std::string>> joints;         // name, parent
    std::vector<std::pair<std::string, std::vector<float>>> motions; // name, the frames worth looking at
    // A key that is not there gives -999999, so an equality check against a real count fails
    // instead of matching a zero by chance.
    long number(const std::string& key) const
    {
        auto it = fields.find(key);
        return it == fields.end() ? -999999 : std::strtol(it->second.c_str(), nullptr, 10);
    }
};

struct Manifest
{
    std::vector<ManifestEntry> entries;
    std::map<int, std::string> archive_files;
    std::map<std::string, ManifestModel> models;
    bool loaded = false;

    // The first entry of that name wins. The pointer aims into entries, so it holds only until
    // that vector grows or the Manifest goes away.
    const ManifestEntry* entry(const std::string& name) const
    {
        for (const ManifestEntry& e : entries)
            if (e.name == name)
                return &e;
        return nullptr;
    }
};

inline std::string binary_dir()
{
    const char* d = std::getenv("ZMVO_BINARY_DIR");
    return d ? d : ".";
}

inline std::string asset_dir()
{
    return binary_dir() + "/assets";
}

inline std::vector<std::string> split_tabs(const std::string& line)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        out.push_back(field);
    // getline reports no empty field after a final tab. Without this, "a\t" would give one field
    // instead of two.
    if (!line.empty() && line.back() == '\t')
        out.push_back("");
    return out;
}

inline Manifest load_manifest(const std::string& path = asset_dir() + "/manifest.txt")
{
    Manifest m;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> f = split_tabs(line);
        if (f.empty() || f[0].empty() || f[0][0] == '#')
            continue;
        if (f[0] == "archive" && f.size() >= 3)
            m.archive_files[std::atoi(f[1].c_str())] = f[2];
        else if (f[0] == "entry" && f.size() >= 8)
        {
            ManifestEntry e;
            e.resource = std::atoi(f[1].c_str());
            e.order = std::atoi(f[2].c_str());
            e.name = f[3];
            e.packed = std::strtoul(f[5].c_str(), nullptr, 10);
            e.unpacked = std::strtoul(f[7].c_str(), nullptr, 10);
            m.entries.push_back(e);
        }
        else if (f[0] == "model" && f.size() >= 2)
        {
            ManifestModel& model = m.models[f[1]];
            // Keys and values alternate from field 2 on. A last key without a value is dropped:
            // with 5 fields, i = 2 is stored and i = 4 fails the test.
            for (size_t i = 2; i + 1 < f.size(); i += 2)
                model.fields[f[i]] = f[i + 1];
        }
        else if (f[0] == "joint" && f.size() >= 4)
            m.models[f[1]].joints.push_back({f[3], f.size() > 4 ? f[4] : ""});
        else if (f[0] == "motion" && f.size() >= 4)
        {
            std::vector<float> frames;
            std::istringstream list(f[3]);
            std::string frame;
            while (std::getline(list, frame, ','))
                frames.push_back(std::strtof(frame.c_str(), nullptr));
            m.models[f[1]].motions.push_back({f[2], frames});
        }
    }
    // A file that cannot be opened yields no lines, so it ends here as not loaded, as does one
    // without entry records.
    m.loaded = !m.entries.empty();
    return m;
}

inline std::vector<unsigned char> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace zmvo_test
