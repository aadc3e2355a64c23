#pragma once

#include "colortable.h"
#include "romdocument.h"

// The program-wide state every window works on: the document, the screen
// colours and the two display options. main() holds the one instance; tests
// make a fresh one each.
struct GlobalState {
    RomDocument document;
    ColorTable colors{};  // black until the palette file is read
    PaletteBytes paletteBytes{};
    bool HideUnlikelyValues = false;
    bool DisableXEditing = false;
};
