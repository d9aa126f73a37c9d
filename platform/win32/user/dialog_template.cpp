// Reading dialog templates and the dialog-unit grid.
#include "win32/user/dialog_template.h"

#include "common/strings.h"

namespace platform::win32::user
{
namespace
{

// A little-endian reader over the template that fails, once and for good, at the first read past its end.
class Reader
{
  public:
    // Keeps the pointer without copying, so the template bytes must outlive the reader.
    Reader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    bool ok() const
    {
        return ok_;
    }
    // Past the end this gives 0 instead of stopping the caller, so a run of reads can go unchecked
    // as long as ok() is asked before the values are used.
    WORD word()
    {
        if (!need(2))
            return 0;
        // Built from single bytes, so neither the buffer's alignment nor the host's byte order
        // matters.
        const WORD value = static_cast<WORD>(data_[at_] | (data_[at_ + 1] << 8));
        at_ += 2;
        return value;
    }
    DWORD dword()
    {
        // The low half is read in its own statement because the operands of | have no fixed order
        // of evaluation.
        const DWORD low = word();
        return low | (static_cast<DWORD>(word()) << 16);
    }
    short signed_word()
    {
        return static_cast<short>(word());
    }
    unsigned char byte()
    {
        if (!need(1))
            return 0;
        return data_[at_++];
    }
    // Items start on a DWORD boundary, counted from the template's start.
    void align_to_dword()
    {
        // Rounds up to a multiple of 4: offset 5 becomes 8, and 8 stays 8.
        const size_t aligned = (at_ + 3) & ~size_t(3);
        if (aligned <= size_)
            at_ = aligned;
        else
            at_ = size_; // a last item's padding may be missing; nothing follows it
    }
    // A zero-terminated UTF-16 string, as UTF-8.
    std::string text()
    {
        std::string out;
        for (;;)
        {
            // A failed read also yields 0, so the ok_ test ends the loop on a cut-off string, with
            // whatever was gathered so far.
            unsigned code = word();
            if (!ok_ || code == 0)
                return out;
            if (code >= 0xD800 && code < 0xDC00)
            {
                // A surrogate pair joins into one code point: 0xD83D, 0xDE00 gives 0x10000 + (0x3D
                // << 10) + 0x200 = 0x1F600.
                const unsigned low = word();
                if (low >= 0xDC00 && low < 0xE000)
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                else
                    code = 0xFFFD;
            }
            else if (code >= 0xDC00 && code < 0xE000)
                code = 0xFFFD;
            append_utf8(out, code);
        }
    }
    // The template's "string or ordinal" field: 0 for none, 0xFFFF and a WORD for an ordinal, else a string.
    void string_or_ordinal(std::string* text_out, WORD* ordinal_out)
    {
        *ordinal_out = 0;
        text_out->clear();
        // Only peeked at, because an ordinary string's first character must still be there for
        // text() to read.
        const WORD first = peek_word();
        if (first == 0)
            word();
        else if (first == 0xFFFF)
        {
            word();
            *ordinal_out = word();
        }
        else
            *text_out = text();
    }

  private:
    bool need(size_t n)
    {
        // Testing ok_ first makes failure permanent: after a word fails with one byte left, a
        // byte() that would fit fails too.
        if (ok_ && at_ + n <= size_)
            return true;
        ok_ = false;
        return false;
    }
    WORD peek_word()
    {
        if (!need(2))
            return 0;
        return static_cast<WORD>(data_[at_] | (data_[at_ + 1] << 8));
    }
    static void append_utf8(std::string& out, unsigned code)
    {
        // The lead byte carries the top bits and each later byte six more: 0xE9 becomes 0xC3 0xA9.
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800)
        {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    const unsigned char* data_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

// An atom not listed gives an empty name; the item is still kept, and control_kind() reports it as
// Unknown.
const char* atom_name(WORD atom)
{
    switch (atom)
    {
    case kButtonAtom:
        return "Button";
    case kEditAtom:
        return "Edit";
    case kStaticAtom:
        return "Static";
    case 0x0083:
        return "ListBox";
    case 0x0084:
        return "ScrollBar";
    case 0x0085:
        return "ComboBox";
    default:
        return "";
    }
}

} // namespace

bool parse_dialog_template(const void* data, size_t size, DialogTemplate* out)
{
    if (!data || !out)
        return false;
    Reader in(static_cast<const unsigned char*>(data), size);
    DialogTemplate t;
    const WORD version = in.word();
    const WORD signature = in.word();
    // The older form has no version or signature: the same two words are then the halves of its
    // style, put together below.
    t.extended = version == 1 && signature == 0xFFFF;
    int count = 0;
    if (t.extended)
    {
        // The extended form stores the extended style before the style, the older form the other
        // way round; items differ in the same way.
        in.dword(); // help id
        t.ex_style = in.dword();
        t.style = in.dword();
        count = in.word();
    }
    else
    {
        t.style = version | (static_cast<DWORD>(signature) << 16);
        t.ex_style = in.dword();
        count = in.word();
    }
    t.x = in.signed_word();
    t.y = in.signed_word();
    t.cx = in.signed_word();
    t.cy = in.signed_word();
    std::string menu, window_class;
    WORD menu_ordinal = 0, class_ordinal = 0;
    // Both fields are read before either is judged, since each read also moves the reader on to
    // the next field.
    in.string_or_ordinal(&menu, &menu_ordinal);
    in.string_or_ordinal(&window_class, &class_ordinal);
    if (!menu.empty() || menu_ordinal || !window_class.empty() || class_ordinal)
        return false;
    t.title = in.text();
    // The font fields exist only when this bit is set; reading them without it would swallow the
    // start of the first item.
    if (t.style & DS_SETFONT)
    {
        t.point_size = in.word();
        if (t.extended)
        {
            t.weight = in.word();
            t.italic = in.byte() != 0;
            in.byte(); // character set
        }
        t.face = in.text();
    }
    // The count comes from the template, so the loop also stops at the first failed read instead
    // of running through items that are not there.
    for (int i = 0; i < count && in.ok(); ++i)
    {
        // Needed before each item, as the strings and extra bytes ahead of it can end at any
        // offset.
        in.align_to_dword();
        DialogItem item;
        if (t.extended)
        {
            in.dword(); // help id
            item.ex_style = in.dword();
            item.style = in.dword();
        }
        else
        {
            item.style = in.dword();
            item.ex_style = in.dword();
        }
        item.x = in.signed_word();
        item.y = in.signed_word();
        item.cx = in.signed_word();
        item.cy = in.signed_word();
        // The older form's 16-bit id is sign-extended, so 0xFFFF becomes -1, the same value
        // 0xFFFFFFFF gives in the extended form.
        item.id = t.extended ? static_cast<int>(in.dword()) : in.signed_word();
        in.string_or_ordinal(&item.class_name, &item.class_atom);
        if (item.class_atom)
            item.class_name = atom_name(item.class_atom);
        WORD title_ordinal = 0;
        // A title given as an ordinal is read to keep the position right and then dropped, leaving
        // text empty.
        in.string_or_ordinal(&item.text, &title_ordinal);
        // The item's creation data is skipped byte by byte, so a length reaching past the end
        // marks the reader failed.
        const WORD extra = in.word();
        for (WORD b = 0; b < extra; ++b)
            in.byte();
        t.items.push_back(item);
    }
    // The one check for all the reads above. A half-read item may already be in t, but t is
    // dropped here and out stays untouched.
    if (!in.ok())
        return false;
    *out = std::move(t);
    return true;
}

// Compares names only: parsing has already turned a known atom into its class name, so both ways
// of naming a class meet here.
ControlKind control_kind(const DialogItem& item)
{
    if (common::equal_ignoring_case(item.class_name, "Button"))
    {
        // Button types are numbers within the masked bits, not separate flags, so the masked value
        // is compared whole. Types not listed, such as radio buttons, are Unknown.
        switch (item.style & BS_TYPEMASK)
        {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            return ControlKind::PushButton;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            return ControlKind::CheckBox;
        case BS_GROUPBOX:
            return ControlKind::GroupBox;
        default:
            return ControlKind::Unknown;
        }
    }
    if (common::equal_ignoring_case(item.class_name, "Edit"))
        return (item.style & ES_MULTILINE) ? ControlKind::MultiLineEdit : ControlKind::Edit;
    if (common::equal_ignoring_case(item.class_name, "Static"))
        return ControlKind::Label;
    if (common::equal_ignoring_case(item.class_name, "msctls_trackbar32"))
        return ControlKind::Trackbar;
    return ControlKind::Unknown;
}

BaseUnits base_units_from_sample(int sample_width, int font_height)
{
    BaseUnits units;
    // The sample holds 52 letters; dividing by 26 and then halving with 1 added rounds the average
    // width up at a half. A width of 338 gives 13, then 14 / 2 = 7; 312 gives 12, then 13 / 2 = 6.
    units.x = (sample_width / 26 + 1) / 2;
    units.y = font_height;
    return units;
}

RECT dialog_units_to_pixels(int x, int y, int cx, int cy, BaseUnits units)
{
    RECT rect;
    // With units.x = 6, x = 7 is 42 / 4 = 10.5, which MulDiv rounds to 11.
    rect.left = MulDiv(x, units.x, 4);
    rect.top = MulDiv(y, units.y, 8);
    // The width is rounded by itself and then added, so equal cx values give equal pixel widths
    // wherever the control stands.
    rect.right = rect.left + MulDiv(cx, units.x, 4);
    rect.bottom = rect.top + MulDiv(cy, units.y, 8);
    return rect;
}

// For example, "&Save && a_b" becomes "_Save & a__b".
std::string mnemonic_label(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '&')
        {
            if (i + 1 < text.size() && text[i + 1] == '&')
            {
                out += '&';
                ++i;
            }
            else if (i + 1 < text.size())
                out += '_';
        }
        else if (text[i] == '_')
            out += "__";
        else
            out += text[i];
    }
    return out;
}

std::string plain_label(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // For "&&" the index steps to the second mark, which is then appended once; a single "&"
        // before another character is skipped, so "&Save && a_b" becomes "Save & a_b". Underscores
        // stay single, as this text is not read for mnemonics.
        if (text[i] == '&' && i + 1 < text.size())
        {
            if (text[i + 1] == '&')
                ++i;
            else
                continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace platform::win32::user
