// zmvo_rc: compiles the program's resource script into a table linked into the program.
// It understands the part of the script language the program uses: LANGUAGE statements, resources
// "<name> <type> "<file>"" whose bytes are the file as it is, and DIALOGEX templates (STYLE, EXSTYLE, CAPTION,
// FONT, and the controls CONTROL, LTEXT, RTEXT, CTEXT, GROUPBOX, PUSHBUTTON, DEFPUSHBUTTON, CHECKBOX,
// AUTOCHECKBOX, EDITTEXT), written as DLGTEMPLATEEX bytes. It writes an assembler file that embeds each resource
// (16-byte aligned, read-only; a dialog's bytes go to "<out.S>.<n>.dlg" beside it) and a C++ file with the table
// the layer's resource functions serve.
//
//   zmvo_rc <script.rc> --search <folder> --asm <out.S> --table <out.cpp>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// One line of the final table. Name and type are each either a number or a text, and the matching
// flag tells main which of the two to write. The name's text is kept even when it is a number.
struct Resource
{
    bool name_is_id = false, type_is_id = false;
    unsigned name_id = 0, type_id = 0;
    std::string name, type, path;
    unsigned language = 0;
    // For a dialog this is the length of bytes, for a file what stat reports. It does not count
    // the extra zero byte the assembler file adds behind each resource.
    long size = 0;
    std::vector<unsigned char> bytes; // generated resources (dialogs); empty for files
};

// Must be set before tokenizing starts, because die prints it in front of the line number.
std::string g_script;

// Ends the program with status 1. It is called only while the script is tokenized and parsed,
// which is finished before main writes anything, so a bad script leaves earlier outputs as they
// were. Being noreturn, it may also stand at the end of functions that return a value.
[[noreturn]] void die(int line, const std::string& what)
{
    std::fprintf(stderr, "%s:%d: %s\n", g_script.c_str(), line, what.c_str());
    std::exit(1);
}

// --- tokens

enum class Kind
{
    Word,   // identifiers and numbers
    String, // the text between the quotes, escapes resolved
    Punct,  // , | ( ) { }
    End,
};

struct Token
{
    Kind kind = Kind::End;
    std::string text;
    int line = 0;
    bool first_on_line = false;
};

// Splits the script in one pass. The result has at least one token, because an End token closes
// it; Parser's look-ahead depends on that.
std::vector<Token> tokenize(const std::string& source)
{
    std::vector<Token> out;
    int line = 1;
    bool line_start = true;
    size_t i = 0;
    // Takes line and line_start by reference, so a token gets the values current when it is
    // pushed.
    auto push = [&](Kind kind, std::string text) {
        out.push_back({kind, std::move(text), line, line_start});
        line_start = false;
    };
    while (i < source.size())
    {
        const char c = source[i];
        if (c == '\n')
        {
            ++line;
            line_start = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            ++i;
            continue;
        }
        // A "#" starts a skipped line only when no token precedes it on that line. The newline
        // itself is left for the next round, which counts it.
        if (source.compare(i, 2, "//") == 0 || (c == '#' && line_start))
        {
            while (i < source.size() && source[i] != '\n')
                ++i;
            continue;
        }
        if (source.compare(i, 2, "/*") == 0)
        {
            // The jump to i below passes over the newlines inside the comment, so they are counted
            // here to keep later error lines right. A comment that is never closed runs to the end
            // of the source.
            const size_t end = source.find("*/", i + 2);
            for (size_t k = i; k < (end == std::string::npos ? source.size() : end); ++k)
                line += source[k] == '\n';
            i = end == std::string::npos ? source.size() : end + 2;
            continue;
        }
        if (c == '"')
        {
            std::string text;
            size_t j = i + 1;
            for (;;)
            {
                if (j >= source.size() || source[j] == '\n')
                    die(line, "a string without its closing quote");
                if (source[j] == '"')
                {
                    // A doubled quote stands for one quote inside the text: "a""b" gives a"b. This
                    // has to be tested before a quote is taken as the end.
                    if (j + 1 < source.size() && source[j + 1] == '"')
                    {
                        text += '"';
                        j += 2;
                        continue;
                    }
                    break;
                }
                if (source[j] == '\\' && j + 1 < source.size())
                {
                    const char e = source[j + 1];
                    // Besides n, r and t, an escaped character stands for itself, so a backslash
                    // in a file path has to be written twice to survive.
                    text += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
                    j += 2;
                    continue;
                }
                text += source[j++];
            }
            push(Kind::String, text);
            i = j + 1;
            continue;
        }
        if (c == ',' || c == '|' || c == '(' || c == ')' || c == '{' || c == '}')
        {
            push(Kind::Punct, std::string(1, c));
            ++i;
            continue;
        }
        // What is left is a word, running up to a space, a punctuation mark or a quote. That keeps
        // -1, 0x40L and dotted names in one piece. The first character was ruled out as a
        // delimiter above, so j moves at least one step and the main loop cannot stall.
        size_t j = i;
        while (j < source.size() && !std::isspace(static_cast<unsigned char>(source[j])) &&
               std::string(",|(){}\"").find(source[j]) == std::string::npos)
            ++j;
        push(Kind::Word, source.substr(i, j - i));
        i = j;
    }
    out.push_back({Kind::End, "", line, true});
    return out;
}

// Sets v only when it returns true. Base 0 lets the prefix choose the base: 0x10 is 16, 010 is 8
// and 10 is 10. One trailing L or U in either case is skipped, and the minus sign is handled here
// so that strtoul can read the digits as unsigned.
bool number(const std::string& t, long& v)
{
    if (t.empty())
        return false;
    char* end = nullptr;
    const char* s = t.c_str();
    const bool negative = *s == '-';
    unsigned long x = std::strtoul(negative ? s + 1 : s, &end, 0);
    if (*end == 'L' || *end == 'l' || *end == 'U' || *end == 'u')
        ++end;
    if (*end != '\0' || end == (negative ? s + 1 : s))
        return false;
    v = negative ? -static_cast<long>(x) : static_cast<long>(x);
    return true;
}

// Accepts what fits the 16 bits of a numeric resource id. On false v is untouched and main treats
// the word as a textual name: 101 becomes an id, while 70000 stays text.
bool word_id(const std::string& t, unsigned& v)
{
    long x = 0;
    if (!number(t, x) || x < 0 || x > 0xFFFF)
        return false;
    v = static_cast<unsigned>(x);
    return true;
}

// The names a dialog's styles and identifiers are written with.
// clang-format off
const std::map<std::string, long> kSymbols = {
    {"WS_POPUP", 0x80000000L}, {"WS_CHILD", 0x40000000L}, {"WS_VISIBLE", 0x10000000L},
    {"WS_DISABLED", 0x08000000L}, {"WS_CLIPSIBLINGS", 0x04000000L}, {"WS_CLIPCHILDREN", 0x02000000L},
    {"WS_CAPTION", 0x00C00000L}, {"WS_BORDER", 0x00800000L}, {"WS_DLGFRAME", 0x00400000L},
    {"WS_VSCROLL", 0x00200000L}, {"WS_HSCROLL", 0x00100000L}, {"WS_SYSMENU", 0x00080000L},
    {"WS_GROUP", 0x00020000L}, {"WS_TABSTOP", 0x00010000L}, {"WS_EX_TOOLWINDOW", 0x00000080L},
    {"DS_SETFONT", 0x40}, {"DS_MODALFRAME", 0x80}, {"DS_CENTER", 0x800}, {"DS_SHELLFONT", 0x48},
    {"BS_PUSHBUTTON", 0}, {"BS_DEFPUSHBUTTON", 1}, {"BS_CHECKBOX", 2}, {"BS_AUTOCHECKBOX", 3},
    {"BS_GROUPBOX", 7},
    {"ES_LEFT", 0}, {"ES_MULTILINE", 0x4}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
    {"ES_READONLY", 0x800},
    {"SS_LEFT", 0}, {"SS_CENTER", 1}, {"SS_RIGHT", 2}, {"SS_NOPREFIX", 0x80},
    {"TBS_HORZ", 0}, {"TBS_BOTH", 0x8}, {"TBS_NOTICKS", 0x10},
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDC_STATIC", -1},
};
// clang-format on

const long kChildVisible = 0x40000000L | 0x10000000L;
const long kTabStop = 0x00010000L;
const long kGroup = 0x00020000L;

// A cursor over the tokens with the small grammar of expressions. The statement functions below
// and main share one instance by reference, each going on where the previous one stopped.
class Parser
{
  public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    const Token& peek(size_t ahead = 0) const
    {
        // Looking past the end gives the last token, End, instead of reading outside the vector.
        return tokens_[std::min(at_ + ahead, tokens_.size() - 1)];
    }
    // Returns a copy and never moves past End, so calling it again there gives End once more.
    // Loops over statements therefore have to test for End themselves.
    Token next()
    {
        Token t = peek();
        if (at_ < tokens_.size() - 1)
            ++at_;
        return t;
    }
    // Moves on only when the mark matches, which lets callers use it to test for optional parts.
    bool accept(const std::string& punct)
    {
        if (peek().kind == Kind::Punct && peek().text == punct)
        {
            next();
            return true;
        }
        return false;
    }
    void expect(const std::string& punct)
    {
        if (!accept(punct))
            die(peek().line, "expected \"" + punct + "\"");
    }
    bool is_word(const std::string& w, size_t ahead = 0) const
    {
        return peek(ahead).kind == Kind::Word && peek(ahead).text == w;
    }
    std::string string()
    {
        if (peek().kind != Kind::String)
            die(peek().line, "expected a quoted text");
        return next().text;
    }

    // A style or number: terms joined by "|", where "NOT x" takes x's bits away from what came before.
    long expression(long start = 0)
    {
        // Start carries a statement's default style. With 0x50010000 (child, visible, tab stop)
        // the text "NOT WS_TABSTOP | WS_GROUP" first gives 0x50000000 and then 0x50020000. Terms
        // apply from left to right, so a NOT does not affect bits added after it.
        long value = start;
        bool first = true;
        do
        {
            bool negate = false;
            if (is_word("NOT"))
            {
                next();
                negate = true;
            }
            const long term = primary();
            if (negate)
                value &= ~term;
            else
                value = first && start == 0 ? term : (value | term);
            first = false;
        } while (accept("|"));
        return value;
    }

  private:
    // One term: an expression in parentheses, a number, or a name from kSymbols. An unknown name
    // stops the run rather than counting as zero, so a new style used in the script has to be
    // added to that map first.
    long primary()
    {
        if (accept("("))
        {
            const long v = expression();
            expect(")");
            return v;
        }
        const Token t = next();
        long v = 0;
        if (t.kind == Kind::Word && number(t.text, v))
            return v;
        if (t.kind == Kind::Word)
        {
            auto it = kSymbols.find(t.text);
            if (it != kSymbols.end())
                return it->second;
            die(t.line, "unknown name " + t.text);
        }
        die(t.line, "expected a number or a name");
    }

    std::vector<Token> tokens_;
    size_t at_ = 0;
};

// --- DLGTEMPLATEEX

class Bytes
{
  public:
    // Low byte first, as the template is laid out. Only the low 16 bits are kept, so a negative
    // coordinate comes out in two's complement: -1 is FF FF.
    void word(unsigned v)
    {
        out.push_back(static_cast<unsigned char>(v & 0xFF));
        out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    }
    // Cuts the value to 32 bits, which matters where long is 64 bits wide.
    void dword(unsigned long v)
    {
        word(v & 0xFFFF);
        word((v >> 16) & 0xFFFF);
    }
    void byte(unsigned v)
    {
        out.push_back(static_cast<unsigned char>(v));
    }
    // Counts from the start of out, so it is right only while the template starts at offset 0. The
    // 16-byte alignment in the assembler file carries it over to memory.
    void align_to_dword()
    {
        while (out.size() % 4)
            out.push_back(0);
    }
    // UTF-8 in, UTF-16 out, zero-terminated; a broken sequence becomes U+FFFD.
    void text(const std::string& s)
    {
        for (size_t i = 0; i < s.size();)
        {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            // These defaults stay for a byte that cannot begin a sequence: it becomes one U+FFFD
            // and is skipped alone.
            unsigned code = 0xFFFD;
            size_t n = 1;
            if (c < 0x80)
                code = c;
            else if ((c & 0xE0) == 0xC0)
                n = 2, code = c & 0x1F;
            else if ((c & 0xF0) == 0xE0)
                n = 3, code = c & 0x0F;
            else if ((c & 0xF8) == 0xF0)
                n = 4, code = c & 0x07;
            if (n > 1)
            {
                // A sequence cut off by the end of the text fails here, before its missing bytes
                // are read. For a complete one, C3 A9 starts with 3 and becomes 3 * 64 + 0x29 =
                // 0xE9.
                bool ok = i + n <= s.size();
                for (size_t k = 1; ok && k < n; ++k)
                {
                    const unsigned char d = static_cast<unsigned char>(s[i + k]);
                    ok = (d & 0xC0) == 0x80;
                    code = (code << 6) | (d & 0x3F);
                }
                // Only the lead byte is dropped, and the bytes after it are examined afresh. E2 82
                // 41 therefore gives U+FFFD twice and then "A", so the good letter is not lost.
                if (!ok)
                    code = 0xFFFD, n = 1;
            }
            i += n;
            // Codes beyond 16 bits need a surrogate pair. U+1F600 leaves 0xF600, whose upper part
            // 0x3D gives D83D and whose lower ten bits 0x200 give DE00.
            if (code >= 0x10000)
            {
                code -= 0x10000;
                word(0xD800 + (code >> 10));
                word(0xDC00 + (code & 0x3FF));
            }
            else
                word(code);
        }
        // Written for an empty text too, which then takes exactly one zero word.
        word(0);
    }

    std::vector<unsigned char> out;
};

// One parsed control. dialog_statement also uses it to hold the dialog's own rectangle.
struct Control
{
    std::string text, class_name;
    long id = 0, style = 0, ex_style = 0;
    long x = 0, y = 0, cx = 0, cy = 0;
};

// The dialog format has short codes for common window classes. Case is ignored, and 0 means there
// is no code here, so the class name is written out as text.
unsigned predefined_atom(const std::string& class_name)
{
    std::string lower;
    for (char c : class_name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "button")
        return 0x80;
    if (lower == "edit")
        return 0x81;
    if (lower == "static")
        return 0x82;
    return 0;
}

// x, y, cx, cy after a comma each.
void rectangle(Parser& p, Control& c, bool leading_comma)
{
    // A control's rectangle follows another field and its comma; a dialog's follows the type
    // keyword directly.
    if (leading_comma)
        p.expect(",");
    c.x = p.expression();
    p.expect(",");
    c.y = p.expression();
    p.expect(",");
    c.cx = p.expression();
    p.expect(",");
    c.cy = p.expression();
}

// Optional ", style [, exstyle]" after a statement whose style adds to its own defaults.
void optional_styles(Parser& p, Control& c)
{
    if (p.accept(","))
    {
        // Passing the present style as the start value makes the given terms add to the defaults
        // and lets NOT remove one. An extended style can be given only after a style.
        c.style = p.expression(c.style);
        if (p.accept(","))
            c.ex_style = p.expression();
    }
}

// Reads one control and leaves the cursor behind it. The keyword decides the order of the fields:
// CONTROL gives its class and style before the rectangle, EDITTEXT has no text, and the others
// begin with text and id.
Control control_statement(Parser& p)
{
    const Token keyword = p.next();
    const std::string& k = keyword.text;
    Control c;
    struct Simple
    {
        const char* keyword;
        const char* class_name;
        long style;
    };
    // The resource compiler's own defaults for each statement, to which a given style adds.
    static const Simple kSimple[] = {
        {"LTEXT", "Static", 0x0 | kGroup},        {"RTEXT", "Static", 0x2 | kGroup},
        {"CTEXT", "Static", 0x1 | kGroup},        {"GROUPBOX", "Button", 0x7},
        {"PUSHBUTTON", "Button", 0x0 | kTabStop}, {"DEFPUSHBUTTON", "Button", 0x1 | kTabStop},
        {"CHECKBOX", "Button", 0x2 | kTabStop},   {"AUTOCHECKBOX", "Button", 0x3 | kTabStop},
    };
    if (k == "CONTROL")
    {
        c.text = p.string();
        p.expect(",");
        c.id = p.expression();
        p.expect(",");
        c.class_name = p.string();
        p.expect(",");
        c.style = p.expression() | kChildVisible;
        rectangle(p, c, true);
        if (p.accept(","))
            c.ex_style = p.expression();
        return c;
    }
    if (k == "EDITTEXT")
    {
        c.class_name = "Edit";
        c.style = kChildVisible | 0x00800000L | kTabStop; // ES_LEFT, WS_BORDER, WS_TABSTOP
        c.id = p.expression();
        rectangle(p, c, true);
        optional_styles(p, c);
        return c;
    }
    // The remaining statements share one field order and differ only in class and default style,
    // so another of that shape needs just a row in kSimple.
    for (const Simple& s : kSimple)
        if (k == s.keyword)
        {
            c.class_name = s.class_name;
            c.style = kChildVisible | s.style;
            c.text = p.string();
            p.expect(",");
            c.id = p.expression();
            rectangle(p, c, true);
            optional_styles(p, c);
            return c;
        }
    die(keyword.line, "unknown control statement " + k);
}

// Called with the name and type already consumed. The whole dialog is parsed before a byte is
// written, because the header holds the number of controls and the final style.
std::vector<unsigned char> dialog_statement(Parser& p)
{
    Control dialog;
    rectangle(p, dialog, false);
    long style = 0x80000000L | 0x00800000L | 0x00080000L; // WS_POPUP | WS_BORDER | WS_SYSMENU until STYLE says
    long ex_style = 0;
    std::string caption;
    bool has_caption = false, has_font = false;
    long point_size = 0, weight = 0, italic = 0, charset = 1;
    std::string face;
    // The options may come in any order, and a repeated one replaces the earlier values. The first
    // token that is none of them ends the loop.
    for (;;)
    {
        if (p.is_word("STYLE"))
        {
            p.next();
            style = p.expression();
        }
        else if (p.is_word("EXSTYLE"))
        {
            p.next();
            ex_style = p.expression();
        }
        else if (p.is_word("CAPTION"))
        {
            p.next();
            caption = p.string();
            has_caption = true;
        }
        else if (p.is_word("FONT"))
        {
            p.next();
            point_size = p.expression();
            p.expect(",");
            face = p.string();
            has_font = true;
            if (p.accept(","))
            {
                weight = p.expression();
                if (p.accept(","))
                {
                    italic = p.expression();
                    if (p.accept(","))
                        charset = p.expression();
                }
            }
        }
        else
            break;
    }
    // Added after the loop, since a STYLE line that follows CAPTION or FONT replaces the whole
    // style and would drop these bits.
    if (has_caption)
        style |= 0x00C00000L; // WS_CAPTION
    if (has_font)
        style |= 0x40; // DS_SETFONT
    if (!p.accept("{"))
    {
        if (!p.is_word("BEGIN"))
            die(p.peek().line, "expected BEGIN or a dialog option (STYLE, EXSTYLE, CAPTION, FONT)");
        p.next();
    }
    std::vector<Control> controls;
    for (;;)
    {
        if (p.accept("}"))
            break;
        if (p.is_word("END"))
        {
            p.next();
            break;
        }
        // Gives a message about the missing END, where control_statement would complain of an
        // unknown statement.
        if (p.peek().kind == Kind::End)
            die(p.peek().line, "a dialog without its END");
        controls.push_back(control_statement(p));
    }

    // Order and widths from here on are fixed by DLGTEMPLATEEX. The fields carry no tags, so one
    // left out or written in the wrong size would shift everything after it.
    Bytes b;
    b.word(1);      // version
    b.word(0xFFFF); // the extended template's signature
    b.dword(0);     // help id
    b.dword(static_cast<unsigned long>(ex_style));
    b.dword(static_cast<unsigned long>(style));
    b.word(static_cast<unsigned>(controls.size()));
    b.word(static_cast<unsigned>(dialog.x));
    b.word(static_cast<unsigned>(dialog.y));
    b.word(static_cast<unsigned>(dialog.cx));
    b.word(static_cast<unsigned>(dialog.cy));
    b.word(0); // no menu
    b.word(0); // the dialog class
    b.text(caption);
    // The style bit decides, not has_font, because a reader of the template expects these fields
    // whenever the bit is set. A STYLE with DS_SETFONT or DS_SHELLFONT and no FONT line thus still
    // writes them, from the defaults.
    if (style & 0x40)
    {
        b.word(static_cast<unsigned>(point_size));
        b.word(static_cast<unsigned>(weight));
        b.byte(static_cast<unsigned>(italic));
        b.byte(static_cast<unsigned>(charset));
        b.text(face);
    }
    for (const Control& c : controls)
    {
        // Each control has to start on a multiple of 4, and the texts before it vary in length.
        // Without a font, a one-letter caption ends the header at byte 34, so two zero bytes
        // follow.
        b.align_to_dword();
        b.dword(0); // help id
        b.dword(static_cast<unsigned long>(c.ex_style));
        b.dword(static_cast<unsigned long>(c.style));
        b.word(static_cast<unsigned>(c.x));
        b.word(static_cast<unsigned>(c.y));
        b.word(static_cast<unsigned>(c.cx));
        b.word(static_cast<unsigned>(c.cy));
        // IDC_STATIC, -1, is stored as 0xFFFFFFFF.
        b.dword(static_cast<unsigned long>(c.id));
        // The word 0xFFFF announces that a code follows instead of the characters of a class name.
        if (const unsigned atom = predefined_atom(c.class_name))
        {
            b.word(0xFFFF);
            b.word(atom);
        }
        else
            b.text(c.class_name);
        b.text(c.text);
        b.word(0); // no creation data
    }
    return b.out;
}

// Quotes a text for both outputs: the path after .incbin and the names in the C++ table.
std::string c_string(const std::string& s)
{
    std::string out = "\"";
    for (char c : s)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// ok reports whether the file could be opened, so an existing empty file gives true and an empty
// text.
std::string read_file(const std::string& path, bool* ok)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    *ok = static_cast<bool>(in);
    return s.str();
}

// Leaves a file with the same content alone, so its time stamp does not make the build redo what
// depends on it. The existed test matters for an empty text, which a missing file would otherwise
// seem to equal.
bool write_if_changed(const std::string& path, const std::string& text)
{
    bool existed = false;
    if (read_file(path, &existed) == text && existed)
        return true;
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// A short fingerprint of generated bytes, so that the assembler file changes (and is assembled again) whenever the
// bytes it includes do.
std::string fingerprint(const std::vector<unsigned char>& bytes)
{
    // This is 32-bit FNV-1a, which relies on unsigned overflow wrapping around. It serves to
    // notice changes, and different bytes can in rare cases share a value.
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes)
        h = (h ^ c) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", h);
    return text;
}

} // namespace

// Parses the whole script into resources, then writes the dialog files, the assembler file and the
// table. Returns 2 for wrong usage and 1 for a failure.
int main(int argc, char** argv)
{
    std::string search, asm_path, table_path;
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        if (a == "--search" && i + 1 < argc)
            search = argv[++i];
        else if (a == "--asm" && i + 1 < argc)
            asm_path = argv[++i];
        else if (a == "--table" && i + 1 < argc)
            table_path = argv[++i];
        else
            g_script = a;
    }
    if (g_script.empty() || asm_path.empty() || table_path.empty())
    {
        std::fprintf(stderr, "usage: zmvo_rc <script.rc> --search <folder> --asm <out.S> --table <out.cpp>\n");
        return 2;
    }
    bool readable = false;
    const std::string source = read_file(g_script, &readable);
    if (!readable)
    {
        std::fprintf(stderr, "zmvo_rc: cannot read %s\n", g_script.c_str());
        return 1;
    }
    Parser p(tokenize(source));
    std::vector<Resource> resources;
    // The current language applies to the resources that follow, until the next LANGUAGE
    // statement.
    unsigned language = 0x0409; // until a LANGUAGE statement says otherwise
    while (p.peek().kind != Kind::End)
    {
        const Token first = p.next();
        if (first.kind != Kind::Word)
            die(first.line, "expected a resource name or LANGUAGE");
        if (first.text == "LANGUAGE")
        {
            unsigned primary = 0, sub = 0;
            const Token a = p.next();
            if (!p.accept(",") || !word_id(a.text, primary) || !word_id(p.next().text, sub))
                die(first.line, "LANGUAGE wants a primary and a sub-language");
            // The sub-language sits above the ten bits of the primary one: 9 and 1 give 0x0409,
            // the starting value.
            language = (sub << 10) | primary;
            continue;
        }
        // Type and file name must be on the line of the name, so an incomplete entry is reported
        // there and does not swallow the next one.
        const Token type = p.next();
        if (type.kind != Kind::Word || type.line != first.line)
            die(first.line, "expected: <name> <type> \"<file>\"");
        Resource r;
        r.name_is_id = word_id(first.text, r.name_id);
        r.name = first.text;
        r.language = language;
        if (type.text == "DIALOGEX" || type.text == "DIALOG")
        {
            r.type_is_id = true;
            r.type_id = 5; // RT_DIALOG
            r.bytes = dialog_statement(p);
            r.size = static_cast<long>(r.bytes.size());
            r.path = asm_path + "." + first.text + ".dlg";
            resources.push_back(r);
            continue;
        }
        r.type_is_id = word_id(type.text, r.type_id);
        r.type = type.text;
        const Token file = p.next();
        if (file.kind != Kind::String || file.line != first.line)
            die(first.line, "expected: <name> <type> \"<file>\"");
        // Absolute paths are used as they stand; others are put below the search folder when one
        // was given, so "a.bin" with --search res becomes res/a.bin.
        r.path = file.text.empty() || file.text[0] == '/' || search.empty() ? file.text : search + "/" + file.text;
        struct stat st;
        if (stat(r.path.c_str(), &st) != 0)
            die(first.line, "cannot find " + r.path);
        // Only the size is taken here. The assembler reads the bytes later, so the file must not
        // change in between or the table would hold a wrong size.
        r.size = static_cast<long>(st.st_size);
        resources.push_back(r);
    }

    std::string s = "# Generated by zmvo_rc from the resource script: the resources' bytes.\n";
    for (size_t i = 0; i < resources.size(); ++i)
    {
        const Resource& r = resources[i];
        // Non-empty bytes mark a dialog, as its template has at least a header. Its file has to be
        // written out because the .incbin below reads it from disk like the others.
        if (!r.bytes.empty())
        {
            if (!write_if_changed(r.path, std::string(r.bytes.begin(), r.bytes.end())))
            {
                std::fprintf(stderr, "zmvo_rc: cannot write %s\n", r.path.c_str());
                return 1;
            }
            s += "# " + r.path + ": " + fingerprint(r.bytes) + "\n";
        }
        // The position in resources forms the symbol's name here and again in the table, so both
        // loops must walk the same unchanged list.
        s += "    .section .rodata.zmvo_resource_" + std::to_string(i) + ",\"a\"\n";
        s += "    .balign 16\n";
        s += "    .globl zmvo_resource_" + std::to_string(i) + "\n";
        // The symbol has to be global for the table's object file to reach it; hidden keeps it
        // from being exported from the linked program.
        s += "    .hidden zmvo_resource_" + std::to_string(i) + "\n";
        s += "zmvo_resource_" + std::to_string(i) + ":\n";
        s += "    .incbin " + c_string(r.path) + "\n";
        s += "    .byte 0\n"; // a terminating byte beyond the size, as the resource compiler's padding gives
    }
    // Tells the linker that this object needs no executable stack. An assembler file without this
    // section may cause the program to be given one.
    s += "    .section .note.GNU-stack,\"\",@progbits\n";

    std::string c = "// Generated by zmvo_rc from the resource script: the table of linked resources.\n";
    c += "#include \"win32/resources/resource_table.h\"\n\n";
    // With C linkage the names match the assembler's labels exactly.
    for (size_t i = 0; i < resources.size(); ++i)
        c += "extern \"C\" const unsigned char zmvo_resource_" + std::to_string(i) + "[];\n";
    c += "\nnamespace\n{\nconst platform::win32::LinkedResource entries[] = {\n";
    for (size_t i = 0; i < resources.size(); ++i)
    {
        const Resource& r = resources[i];
        // Type and name are each written as a text pointer and a number, one of them unused. A
        // dialog 101 in language 0x0409 becomes {nullptr, 5, nullptr, 101, 1033, zmvo_resource_0,
        // ...}, and a textual type comes out as its quoted text followed by 0.
        c += "    {" +
             (r.type_is_id ? std::string("nullptr, ") + std::to_string(r.type_id) : c_string(r.type) + ", 0") + ", " +
             (r.name_is_id ? std::string("nullptr, ") + std::to_string(r.name_id) : c_string(r.name) + ", 0") + ", " +
             std::to_string(r.language) + ", zmvo_resource_" + std::to_string(i) + ", " + std::to_string(r.size) +
             "u},\n";
    }
    // C++ has no arrays of length zero, so an empty script gets one blank row. The count written
    // below stays 0, so that row is not part of the table.
    if (resources.empty())
        c += "    {nullptr, 0, nullptr, 0, 0, nullptr, 0},\n";
    c += "};\n} // namespace\n\n";
    c += "extern \"C\" const platform::win32::LinkedResourceTable platform_linked_resources = {entries, " +
         std::to_string(resources.size()) + "};\n";
    if (!write_if_changed(asm_path, s) || !write_if_changed(table_path, c))
    {
        std::fprintf(stderr, "zmvo_rc: cannot write the outputs\n");
        return 1;
    }
    return 0;
}
