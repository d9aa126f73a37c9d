// One desktop icon as the capture found it: place, bounds, title, and the file and icon the sources gave it.
#pragma once

#include <windows.h>

struct DesktopItem
{
    unsigned short ID; // position in the item list when the physics world is built; 0 until then
    float x;           // icon centre, pixels right of the screen's centre
    float z;           // icon centre, pixels above the screen's centre
    RECT rect;         // icon and title bounds as the list view reports them; only the size is used
    int titleWidth;    // size of the title as drawn into its atlas cell
    int titleHeight;
    char title[256];    // the item's text, at most 255 characters
    char filename[256]; // the file behind the item, a shell object's icon file, or "Demo"
    HICON icon;         // held until the icon atlas copies it; 0 when the item has none
};
