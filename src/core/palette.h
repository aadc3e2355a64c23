#pragma once

#include "colortable.h"

#include <QObject>

class UserPrompts;

// The colour table every view draws with: one for the session, so a new one
// reaches the grid, the picker, the status row and the tile preview at once.
class Palette : public QObject {
    Q_OBJECT
public:
    explicit Palette(QObject* parent = nullptr) : QObject(parent) {}

    const ColorTable& colors() const { return colors_; }
    std::uint32_t operator[](std::size_t number) const { return colors_[number]; }

    // Replaces the whole table; emits changed() when it differs.
    void setColors(const ColorTable& colors)
    {
        if (colors == colors_)
            return;
        colors_ = colors;
        emit changed();
    }

signals:
    void changed();

private:
    ColorTable colors_{};  // black until a palette file is read
};

// Reads a palette file into palette as loadPaletteFile reads it into a table.
inline void loadPaletteFile(const QString& path, Palette& palette, UserPrompts& prompts)
{
    ColorTable colors = palette.colors();
    loadPaletteFile(path, colors, prompts);
    palette.setColors(colors);
}
