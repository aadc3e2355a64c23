/*
 * Keeps one capture with the palette search and links worked out from it; set searches before
 * moving capture away, and changed follows the last assignment.
 */
#include "gamecapture.h"

void GameCapture::set(NesCapture capture, std::span<const std::uint8_t> bytes)
{
    const std::array<PaletteQuery, MaxPalettes> queries = capturedPaletteQueries(capture.palettes);
    search_ = findPalettes(bytes, queries);
    links_ = topBlockLinks(bytes, queries, search_);
    capture_ = std::move(capture);
    emit changed();
}

void GameCapture::clear()
{
    if (!capture_)
        return;
    capture_.reset();
    search_ = PaletteHits{};
    links_ = EntryLinks{};
    emit changed();
}
