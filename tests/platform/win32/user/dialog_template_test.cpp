// Dialog templates as the layer reads them, the dialog-unit grid, and the program's own settings dialog.
#include "win32/user/dialog_template.h"

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

using namespace platform::win32::user;

namespace
{

// A template written by hand, field by field, as the older DLGTEMPLATE lays it out.
class TemplateWriter
{
  public:
    // Low byte first: 0x1234 is stored as 34 12. Bits above the sixteenth are dropped.
    void word(unsigned v)
    {
        bytes.push_back(uint8_t(v & 0xFF));
        bytes.push_back(uint8_t(v >> 8));
    }
    // The low word comes first, which with word() gives four little-endian bytes.
    void dword(unsigned long v)
    {
        word(unsigned(v & 0xFFFF));
        word(unsigned(v >> 16));
    }
    // Writes UTF-16 code units, so a character beyond U+FFFF takes two words, then a terminating
    // zero word. An empty string is that zero word alone.
    void text(const std::u16string& s)
    {
        for (char16_t c : s)
            word(c);
        word(0);
    }
    // Pads to a multiple of four counted from the start of the buffer, where each item of a
    // template has to begin.
    void align()
    {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    std::vector<uint8_t> bytes;
};

// Builds a 146-byte template: a header of 54 bytes padded to 56, a check box at 56 whose class is
// an atom, and a trackbar at 88 whose class is a string. Between them they cover both ways of
// naming a class.
std::vector<uint8_t> classic_template()
{
    TemplateWriter w;
    // DS_SETFONT announces the point size and face after the title; without it those words would
    // be read as the first item.
    w.dword(DS_SETFONT | WS_POPUP | WS_CAPTION);
    w.dword(0);
    // Must match the number of items written below, as nothing else marks the end of the list.
    w.word(2); // items
    w.word(10);
    w.word(20);
    w.word(100);
    w.word(50);
    w.word(0); // menu
    w.word(0); // class
    w.text(u"Caf\u00e9 \U0001F600");
    w.word(9);
    w.text(u"Tahoma");
    w.align();
    w.dword(WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP);
    w.dword(0);
    w.word(5);
    w.word(6);
    w.word(40);
    w.word(10);
    w.word(0xFFFF); // the static id: -1 once read as a signed WORD
    // In the class field 0xFFFF says that an atom follows in place of a string.
    w.word(0xFFFF);
    w.word(0x0080); // Button
    w.text(u"&Go");
    // The length of the item's creation data, here none.
    w.word(0);
    // The buffer is already at 88 bytes, so this adds nothing now; it matters once the text above
    // changes length.
    w.align();
    w.dword(WS_CHILD | WS_VISIBLE);
    w.dword(0);
    w.word(5);
    w.word(20);
    w.word(40);
    w.word(15);
    w.word(77);
    w.text(u"msctls_trackbar32");
    w.word(0); // no title
    w.word(0);
    return w.bytes;
}

TEST(DialogTemplate, TheOlderLayoutWithItsSignedWordIdsAndUtf16Texts)
{
    const std::vector<uint8_t> bytes = classic_template();
    DialogTemplate t;
    ASSERT_TRUE(parse_dialog_template(bytes.data(), bytes.size(), &t));
    EXPECT_FALSE(t.extended);
    // The parser turns UTF-16 into UTF-8: U+00E9 becomes two bytes, and the surrogate pair D83D
    // DE00 joins into one four-byte sequence.
    EXPECT_EQ(t.title, "Caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(t.point_size, 9);
    EXPECT_EQ(t.face, "Tahoma");
    EXPECT_EQ(t.cx, 100);
    EXPECT_EQ(t.cy, 50);
    ASSERT_EQ(t.items.size(), 2u);
    EXPECT_EQ(t.items[0].id, -1);
    EXPECT_EQ(t.items[0].class_atom, kButtonAtom);
    // An atom also yields the class name, so an item reads the same whether its class came as an
    // atom or as a string.
    EXPECT_EQ(t.items[0].class_name, "Button");
    EXPECT_EQ(control_kind(t.items[0]), ControlKind::CheckBox);
    EXPECT_EQ(t.items[0].text, "&Go");
    EXPECT_EQ(t.items[1].id, 77);
    EXPECT_EQ(control_kind(t.items[1]), ControlKind::Trackbar);
    EXPECT_EQ(t.items[1].cy, 15);
}

TEST(DialogTemplate, EveryCutShortTemplateIsRefusedAndLeavesTheRecordAlone)
{
    const std::vector<uint8_t> bytes = classic_template();
    // The last item's trailing WORD ends the template: any shorter one misses a field.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        // The marker title shows that the record is filled only on success: at 145 bytes the real
        // title has been passed long before the missing byte is noticed.
        DialogTemplate t;
        t.title = "untouched";
        EXPECT_FALSE(parse_dialog_template(bytes.data(), size, &t)) << size;
        EXPECT_EQ(t.title, "untouched");
    }
    EXPECT_FALSE(parse_dialog_template(nullptr, 10, nullptr));
}

// Class names match without regard to case, and the style then picks among the kinds of one class.
// Bits such as WS_TABSTOP and WS_DISABLED do not change the answer, and unsupported classes or
// button types give Unknown.
TEST(DialogTemplate, ControlKindsFollowClassAndStyle)
{
    struct Case
    {
        const char* class_name;
        DWORD style;
        ControlKind kind;
    };
    const Case cases[] = {
        {"Button", BS_DEFPUSHBUTTON, ControlKind::PushButton},
        {"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, ControlKind::PushButton},
        {"Button", BS_GROUPBOX, ControlKind::GroupBox},
        {"Button", BS_CHECKBOX, ControlKind::CheckBox},
        {"Button", 9 /* a radio button: not drawn here */, ControlKind::Unknown},
        {"Edit", ES_AUTOHSCROLL | WS_DISABLED, ControlKind::Edit},
        {"edit", ES_MULTILINE | ES_READONLY, ControlKind::MultiLineEdit},
        {"Static", SS_RIGHT, ControlKind::Label},
        {"msctls_trackbar32", 0x18, ControlKind::Trackbar},
        {"SysListView32", 0, ControlKind::Unknown},
    };
    for (const Case& c : cases)
    {
        DialogItem item;
        item.class_name = c.class_name;
        item.style = c.style;
        EXPECT_EQ(control_kind(item), c.kind) << c.class_name << " " << c.style;
    }
}

TEST(DialogUnits, BaseUnitsAndTheirRounding)
{
    // MS Sans Serif 8 at 96 dpi: 26 letters of each case 5.8 pixels wide on average, 13 pixels high.
    const BaseUnits units = base_units_from_sample(302, 13);
    // 302 / 52 letters = 5.8, rounded to 6; the height is taken as it is.
    EXPECT_EQ(units.x, 6);
    EXPECT_EQ(units.y, 13);
    // x and widths in quarters of x, y and heights in eighths of y; halves round away from zero, as MulDiv.
    const RECT r = dialog_units_to_pixels(282, 241, 50, 14, units);
    // 282 * 6 / 4 = 423.
    EXPECT_EQ(r.left, 423);
    EXPECT_EQ(r.top, 392);    // 241 * 13 / 8 = 391.6
    EXPECT_EQ(r.right, 498);  // + 75
    // The height is rounded by itself and then added: 392 + 23 = 415. Converting the bottom edge
    // directly, 255 * 13 / 8 = 414.4, would give 414.
    EXPECT_EQ(r.bottom, 415); // + 22.75
    const RECT negative = dialog_units_to_pixels(-2, -1, 2, 4, BaseUnits{6, 12});
    EXPECT_EQ(negative.left, -3);
    EXPECT_EQ(negative.top, -2); // -1.5 rounds away from zero
    // The left edge is -2 * 6 / 4 = -3 and the width 2 * 6 / 4 = 3, which meet at 0.
    EXPECT_EQ(negative.right, 0);
}

// A single & marks the mnemonic and && stands for a literal &. The toolkit marks mnemonics with an
// underscore, so a literal underscore has to be doubled in the mnemonic form, while the plain form
// keeps it single.
TEST(DialogText, MnemonicsBecomeToolkitUnderlinesAndPlainTextLosesThem)
{
    struct Case
    {
        const char* text;
        const char* mnemonic;
        const char* plain;
    };
    const Case cases[] = {
        {"Pre&view...", "Pre_view...", "Preview..."},
        {"&Hide", "_Hide", "Hide"},
        {"Salt && pepper", "Salt & pepper", "Salt & pepper"},
        {"snake_case", "snake__case", "snake_case"},
        {"Zib", "Zib", "Zib"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(mnemonic_label(c.text), c.mnemonic) << c.text;
        EXPECT_EQ(plain_label(c.text), c.plain) << c.text;
    }
}

// The program's settings dialog as its resource script describes it.
TEST(SettingsDialogResource, Dialog115HasTheSettingsControls)
{
    // A null module means the running executable, so the test program itself has to carry dialog
    // 115.
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(115), RT_DIALOG);
    ASSERT_NE(resource, nullptr);
    const void* bytes = LockResource(LoadResource(nullptr, resource));
    DialogTemplate t;
    ASSERT_TRUE(parse_dialog_template(bytes, SizeofResource(nullptr, resource), &t));
    EXPECT_TRUE(t.extended);
    EXPECT_EQ(t.title, "Zib'n Mavo Settings");
    EXPECT_EQ(t.face, "MS Sans Serif");
    EXPECT_EQ(t.point_size, 8);
    EXPECT_EQ(t.cx, 282);
    EXPECT_EQ(t.cy, 241);
    const DWORD wanted = DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION;
    // Masking with the wanted bits demands all of them and lets others be set; the extended style
    // below is compared exactly.
    EXPECT_EQ(t.style & wanted, wanted);
    EXPECT_EQ(t.style & WS_SYSMENU, 0u);
    EXPECT_EQ(t.ex_style, DWORD(WS_EX_TOOLWINDOW));
    ASSERT_EQ(t.items.size(), 49u);

    struct Expected
    {
        int id;
        ControlKind kind;
        int x, y, cx, cy;
        bool tab_stop, disabled;
        const char* text;
    };
    // Ten of the 49 items, with positions and sizes in dialog units, not pixels.
    const Expected rows[] = {
        {1014, ControlKind::GroupBox, 156, 7, 119, 34, false, false, "Model"},
        {1004, ControlKind::CheckBox, 163, 23, 28, 10, true, false, "Zib"},
        {1002, ControlKind::Trackbar, 192, 21, 54, 15, true, true, ""},
        {1003, ControlKind::Edit, 250, 21, 20, 14, true, true, ""},
        {1006, ControlKind::Trackbar, 73, 15, 53, 15, true, false, ""},
        {1019, ControlKind::MultiLineEdit, 7, 163, 176, 52, false, false, ""},
        {1009, ControlKind::Trackbar, 214, 186, 36, 15, true, true, ""},
        {IDOK, ControlKind::PushButton, 86, 220, 50, 14, true, false, "OK"},
        {IDCANCEL, ControlKind::PushButton, 145, 220, 50, 14, true, false, "Cancel"},
        {3, ControlKind::PushButton, 225, 220, 50, 14, true, false, "Pre&view..."},
    };
    for (const Expected& e : rows)
    {
        SCOPED_TRACE(e.id);
        // Points into t.items, which must not change while it is in use. Should an id occur twice,
        // the last item wins.
        const DialogItem* found = nullptr;
        for (const DialogItem& item : t.items)
            if (item.id == e.id)
                found = &item;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(control_kind(*found), e.kind);
        EXPECT_EQ(found->x, e.x);
        EXPECT_EQ(found->y, e.y);
        EXPECT_EQ(found->cx, e.cx);
        EXPECT_EQ(found->cy, e.cy);
        EXPECT_EQ((found->style & WS_TABSTOP) != 0, e.tab_stop);
        EXPECT_EQ((found->style & WS_DISABLED) != 0, e.disabled);
        EXPECT_EQ(found->text, e.text);
        EXPECT_NE(found->style & WS_VISIBLE, 0u);
    }
    // Labels and group boxes are never tab stops; the one default button is OK.
    int defaults = 0;
    for (const DialogItem& item : t.items)
    {
        const ControlKind kind = control_kind(item);
        if (kind == ControlKind::Label || kind == ControlKind::GroupBox)
        {
            EXPECT_EQ(item.style & WS_TABSTOP, 0u) << item.text;
        }
        // control_kind gives PushButton for plain and default buttons alike, so the type bits of
        // the style have to be looked at here.
        if (kind == ControlKind::PushButton && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        {
            ++defaults;
            EXPECT_EQ(item.id, IDOK);
        }
    }
    // The loop alone would also pass with no default button at all; the count rules that out.
    EXPECT_EQ(defaults, 1);
}

} // namespace
