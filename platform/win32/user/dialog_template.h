// Dialog templates as the resource compiler writes them (DLGTEMPLATEEX, and the older DLGTEMPLATE), read into the
// layer's own record; and the dialog-unit grid the template's rectangles are measured in. No toolkit here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <windows.h>

namespace platform::win32::user
{

// The predefined control classes a template names by ordinal.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;

struct DialogItem
{
    DWORD style = 0;
    DWORD ex_style = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    int id = 0;                       // -1 for the static "no identifier"
    WORD class_atom = 0;              // one of the atoms above, or 0 when class_name names the class
    std::string class_name;           // UTF-8; the atom's name ("Button", "Edit", "Static") when class_atom is set
    std::string text;                 // UTF-8; empty when the title is an ordinal
};

struct DialogTemplate
{
    bool extended = false; // DLGTEMPLATEEX
    DWORD style = 0;
    DWORD ex_style = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::string title;                // UTF-8
    int point_size = 0;               // DS_SETFONT: the font; 0 and "" without
    int weight = 0;
    bool italic = false;
    std::string face;
    std::vector<DialogItem> items; // in template order: creation, tab and drawing order
};

// Reads a template of size bytes; false (out unchanged) when it is cut short or names a menu or a window class,
// which dialogs of the layer do not have.
bool parse_dialog_template(const void* data, size_t size, DialogTemplate* out);

enum class ControlKind
{
    PushButton,
    CheckBox,
    GroupBox,
    Label,
    Edit,          // one line
    MultiLineEdit, // ES_MULTILINE
    Trackbar,
    Unknown, // a class the layer does not draw: an empty place that still answers as a window
};

ControlKind control_kind(const DialogItem& item);

// The template font's base units in pixels: x from the width of "A".."Z" "a".."z" as the font lays it out, y its
// ascent plus descent.
struct BaseUnits
{
    int x = 0;
    int y = 0;
};
BaseUnits base_units_from_sample(int sample_width, int font_height);

// A template rectangle in pixels: x and widths in quarters of x, y and heights in eighths of y, rounded as MulDiv.
RECT dialog_units_to_pixels(int x, int y, int cx, int cy, BaseUnits units);

// A control's text as a toolkit label with mnemonics: "&x" underlines x (given as "_x"), "&&" is a literal "&", a
// literal "_" is doubled.
std::string mnemonic_label(const std::string& text);
// The same text without its mnemonic marks, for places that show no mnemonic (group boxes' frames).
std::string plain_label(const std::string& text);

} // namespace platform::win32::user
