#pragma once

#include "colortable.h"
#include "rombuffer.h"

// The program-wide state every window works on. main() holds the one instance;
// tests make a fresh one each.
struct GlobalState {
    RomBuffer rom;
    ColorTable colors{};  // black until the palette file is read
    PaletteBytes paletteBytes{};
    bool HideUnlikelyValues = false;
    bool DisableXEditing = false;
};
