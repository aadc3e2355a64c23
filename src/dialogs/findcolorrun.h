#pragma once

#include "runsearch.h"

#include <cstdint>

class EditorHost;

// Searches from start; a hit becomes the page's first cell and the selection,
// a miss is reported.
void findColorRun(EditorHost& host, std::int64_t start, const ColorRun& run);
