// The desktop's wallpaper settings as the registry holds them, with the picture's size.
#pragma once

struct WallPaperInfo
{
    char strBitmap[256]; // the wallpaper file; empty when the desktop has none
    int width;           // the picture's size in pixels (the screen's when it is stretched)
    int height;
    unsigned short style; // "WallpaperStyle": 0 centred, anything else stretched
    int tiled;            // 1 when "TileWallpaper" is above 0
    int noBitmap;         // 1 when the desktop has no wallpaper
};
