// Reading .reg text: "Windows Registry Editor Version 5.00" or "REGEDIT4", keys, deletions, every value kind.
#include "win32/registry/registry_tree.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace platform::win32::registry
{
namespace
{

// Parses .reg text and applies it to a Tree line by line. apply_reg_text decodes the bytes, joins
// continued hex lines, checks the header and hands each line to Parser. key_line chooses the
// current key and value_line writes to or deletes from it, so the order of lines matters: a value
// belongs to the last key line above it. A bad line is reported and skipped, while a missing
// header stops the run before the tree is touched. Since lines act at once on the tree, applying
// several texts in turn lets later ones override earlier ones.
constexpr uint32_t kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4, kRegMultiSz = 7;

// Picks the length by the size of the code point, then puts six bits into each continuation byte.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16LE bytes to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16le_to_utf8(const uint8_t* bytes, size_t count)
{
    std::string out;
    // Two bytes make one unit; an odd byte at the end is dropped.
    for (size_t i = 0; i + 1 < count; i += 2)
    {
        uint32_t c = bytes[i] | bytes[i + 1] << 8;
        // A high surrogate needs two more bytes after it. Without them it falls to the last test
        // and is replaced like a lone low one.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < count)
        {
            uint32_t low = bytes[i + 2] | bytes[i + 3] << 8;
            if (low >= 0xDC00 && low < 0xE000)
            {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
                // skips the low half; when the next unit is no low half, i stays and that unit is
                // decoded on its own.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            else
                c = 0xFFFD;
        }
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        append_utf8(out, c);
    }
    return out;
}

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Copies the text from left to right and replaces each %NAME% whose variable is set, even when it
// is set to nothing. Inserted values are not scanned again, so a % inside one cannot start another
// reference.
std::string expand_environment(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size())
    {
        size_t open = text.find('%', i);
        if (open == std::string::npos)
            break;
        size_t close = text.find('%', open + 1);
        if (close == std::string::npos)
            break;
        std::string name = text.substr(open + 1, close - open - 1);
        // "%%" has an empty name and is treated as unknown, so both signs stay in the text.
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        out += text.substr(i, open - i);
        if (value)
        {
            out += value;
            i = close + 1;
        }
        else
        {
            // Unknown references stay as written; the closing % may open the next one.
            out += text.substr(open, close - open);
            // With FOO unset and BAR set to x, "%FOO%BAR%" first yields "%FOO", then goes on at
            // the second % and finds %BAR%, giving "%FOOx".
            i = close;
        }
    }
    out += text.substr(i);
    return out;
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool read_quoted(const std::string& s, size_t& pos, std::string* out)
{
    if (pos >= s.size() || s[pos] != '"')
        return false;
    ++pos;
    out->clear();
    while (pos < s.size())
    {
        char c = s[pos++];
        if (c == '"')
            return true;
        if (c == '\\' && pos < s.size())
            c = s[pos++];
        *out += c;
    }
    return false;
}

// Reads bytes of one or two hex digits, with commas and blanks in any number between them. "0a,ff"
// gives 10 and 255; empty input succeeds with no bytes, so "hex:" makes an empty value.
bool read_hex_bytes(const std::string& s, std::vector<uint8_t>* out)
{
    out->clear();
    size_t pos = 0;
    while (pos < s.size())
    {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == ','))
            ++pos;
        if (pos >= s.size())
            break;
        char* end = nullptr;
        const char* start = s.c_str() + pos;
        unsigned long byte = std::strtoul(start, &end, 16);
        // Refuses anything that is no number, and runs such as "0a1" that are too long for one
        // byte. The caller then drops the whole value.
        if (end == start || end - start > 2 || byte > 0xFF)
            return false;
        out->push_back(uint8_t(byte));
        pos += size_t(end - start);
    }
    return true;
}

// Carries the current key from line to line for one text. It only borrows the tree and the source
// name, so both must outlive it.
struct Parser
{
    Tree& tree;
    const std::string& source;
    Key* current = nullptr; // null after a deletion or a key that cannot be made

    void warn(int line, const std::string& what)
    {
        std::fprintf(stderr, "registry: %s:%d: %s\n", source.c_str(), line, what.c_str());
    }

    // Resolves "ROOT\path" to the parent key of the last part; HKEY_CLASSES_ROOT writes go to the machine's classes.
    Key* root_for(std::vector<std::string>& parts)
    {
        if (parts.empty())
            return nullptr;
        std::string root = parts.front();
        parts.erase(parts.begin());
        if (!strcasecmp(root.c_str(), "HKEY_CURRENT_USER") || !strcasecmp(root.c_str(), "HKCU"))
            return &tree.current_user;
        if (!strcasecmp(root.c_str(), "HKEY_LOCAL_MACHINE") || !strcasecmp(root.c_str(), "HKLM"))
            return &tree.local_machine;
        if (!strcasecmp(root.c_str(), "HKEY_CLASSES_ROOT") || !strcasecmp(root.c_str(), "HKCR"))
        {
            // "HKEY_CLASSES_ROOT\.txt" becomes the path SOFTWARE, Classes, .txt below the machine
            // root. On return, parts is relative to the returned root.
            parts.insert(parts.begin(), {"SOFTWARE", "Classes"});
            return &tree.local_machine;
        }
        return nullptr;
    }

    // Expects a line that starts with '[' and ends with ']', as apply_reg_text checks; the first
    // and last characters are cut off unseen.
    void key_line(const std::string& line, int number)
    {
        std::string inner = trim(line.substr(1, line.size() - 2));
        bool remove = !inner.empty() && inner[0] == '-';
        if (remove)
            inner = inner.substr(1);
        std::vector<std::string> parts = split_key_path(inner);
        Key* key = root_for(parts);
        // Cleared before any early return, so values below a deleted or unknown key are ignored
        // instead of landing in the key before it.
        current = nullptr;
        if (!key)
        {
            warn(number, "unknown root in [" + inner + "]");
            return;
        }
        if (remove)
        {
            if (parts.empty())
            {
                warn(number, "a root cannot be deleted");
                return;
            }
            // Uses find_child, not child, so deleting a path that does not exist creates nothing.
            // For A\B\C it walks to B and deletes C there; a missing A or B ends the walk quietly.
            for (size_t i = 0; key && i + 1 < parts.size(); ++i)
                key = key->find_child(parts[i]);
            if (key)
                key->delete_child(parts.back());
            return;
        }
        for (const std::string& part : parts)
            key = key->child(part);
        // The pointer stays good while further keys are added, because children are held through
        // unique_ptr and do not move when the vector grows. With no parts left it is the root
        // itself.
        current = key;
    }

    // Expects a line that is not empty. The name and the '=' are checked even when there is no
    // current key, so such mistakes are still reported there.
    void value_line(const std::string& line, int number)
    {
        size_t pos = 0;
        std::string name;
        if (line[0] == '@')
            pos = 1;
        else if (!read_quoted(line, pos, &name))
        {
            warn(number, "cannot read the value name");
            return;
        }
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        if (pos >= line.size() || line[pos] != '=')
        {
            warn(number, "missing '=' after the value name");
            return;
        }
        std::string data = trim(line.substr(pos + 1));
        if (!current)
            return; // inside a deleted or unusable key: nothing to do
        if (data == "-")
        {
            // "name"=- removes the value, and @=- the unnamed one, whose name is empty here.
            current->delete_value(name);
            return;
        }
        Value value;
        value.name = name;
        if (!data.empty() && data[0] == '"')
        {
            std::string text;
            size_t at = 0;
            // After the closing quote only blanks may follow; other text makes the whole value
            // invalid.
            if (!read_quoted(data, at, &text) || !trim(data.substr(at)).empty())
            {
                warn(number, "unterminated text value");
                return;
            }
            // Expansion comes after the escapes are resolved, and only for quoted text. Text given
            // as hex goes in without it.
            text = expand_environment(text);
            value.type = kRegSz;
            value.data.assign(text.begin(), text.end());
            value.data.push_back(0);
        }
        else if (!strncasecmp(data.c_str(), "dword:", 6))
        {
            std::string digits = trim(data.substr(6));
            char* end = nullptr;
            unsigned long long n = std::strtoull(digits.c_str(), &end, 16);
            // Eight digits are the most that fit into 32 bits, and *end must be the terminator, so
            // trailing characters are refused.
            if (digits.empty() || digits.size() > 8 || *end != 0)
            {
                warn(number, "bad dword value");
                return;
            }
            value.type = kRegDword;
            // Stores the low byte first whatever the host's byte order: dword:0000001a becomes 1a
            // 00 00 00.
            for (int i = 0; i < 4; ++i)
                value.data.push_back(uint8_t(n >> (8 * i)));
        }
        else if (!strncasecmp(data.c_str(), "hex", 3))
        {
            size_t colon = data.find(':');
            // kind is what stands between "hex" and the colon: nothing in "hex:", which means
            // binary, or "(2)" in "hex(2):".
            std::string kind = data.substr(3, colon == std::string::npos ? std::string::npos : colon - 3);
            uint32_t type = kRegBinary;
            if (!kind.empty())
            {
                char* end = nullptr;
                // A malformed kind is marked by dropping the colon, so it meets the same refusal
                // below as a line without one.
                if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')')
                    colon = std::string::npos;
                else
                    type = uint32_t(std::strtoul(kind.c_str() + 1, &end, 16));
            }
            std::vector<uint8_t> bytes;
            if (colon == std::string::npos || !read_hex_bytes(data.substr(colon + 1), &bytes))
            {
                warn(number, "bad hex value");
                return;
            }
            value.type = type;
            if (type == kRegExpandSz || type == kRegSz || type == kRegMultiSz)
            {
                // Stored on Windows as UTF-16LE; the A functions give UTF-8 with the same zeros.
                std::string text = utf16le_to_utf8(bytes.data(), bytes.size());
                value.data.assign(text.begin(), text.end());
                // A text without its terminator gets one, because readers count the zero in the
                // size. For hex(7) data, 41 00 00 00 42 00 00 00 00 00 turns from ten bytes into
                // five: A, 0, B, 0, 0.
                if (value.data.empty() || value.data.back() != 0)
                    value.data.push_back(0);
            }
            else
                value.data = std::move(bytes);
        }
        else
        {
            warn(number, "unknown value kind");
            return;
        }
        current->set_value(std::move(value));
    }
};

std::string decode_text(const std::string& raw)
{
    // The byte-order mark decides the encoding and is then removed; left in place it would make
    // the header comparison fail. Text without a mark is taken as UTF-8.
    if (raw.size() >= 2 && uint8_t(raw[0]) == 0xFF && uint8_t(raw[1]) == 0xFE)
        return utf16le_to_utf8(reinterpret_cast<const uint8_t*>(raw.data()) + 2, raw.size() - 2);
    if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return raw.substr(3);
    return raw;
}

} // namespace

// Escapes exactly the two characters that read_quoted treats specially, so C:\a is written as
// "C:\\a" and reads back unchanged.
std::string reg_quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

bool apply_reg_text(Tree& tree, const std::string& raw, const std::string& source)
{
    std::string text = decode_text(raw);
    Parser parser{tree, source};
    size_t pos = 0;
    int number = 0;
    bool header_seen = false;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        // Trimming also removes the carriage return of Windows line ends, which would otherwise
        // spoil the tests on the last character.
        std::string line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        // Warnings name the line where an entry begins, while number goes on counting the
        // continuation lines joined to it.
        int first_number = ++number;
        // Hex data goes on over lines that end with a backslash.
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos && pos < text.size())
        {
            end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            // Drops the backslash and appends the trimmed next line, so "hex:01,\" followed by "
            // 02" reads as "hex:01,02".
            line = line.substr(0, line.size() - 1) + trim(text.substr(pos, end - pos));
            pos = end + 1;
            ++number;
        }
        if (line.empty() || line[0] == ';')
            continue;
        // Blank lines and comments may come before the header, but no key or value may.
        if (!header_seen)
        {
            if (line != "Windows Registry Editor Version 5.00" && line != "REGEDIT4")
            {
                parser.warn(first_number, "not a registry file (no \"Windows Registry Editor Version 5.00\" line)");
                return false;
            }
            header_seen = true;
            continue;
        }
        if (line[0] == '[' && line.back() == ']')
            parser.key_line(line, first_number);
        else if (line[0] == '"' || line[0] == '@')
            parser.value_line(line, first_number);
        else
            parser.warn(first_number, "line not understood");
    }
    // Text with nothing but blank lines and comments never shows a header and gives false as well.
    return header_seen;
}

} // namespace platform::win32::registry
