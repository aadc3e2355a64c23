#pragma once

#include "capturedscreen.h"
#include "toolwindow.h"

#include <QImage>

#include <cstdint>
#include <optional>

class EntryStrip;
class GameCapture;
class Palette;
class QCheckBox;
class QLabel;
class QPushButton;
class RomDocument;
class ScreenFrame;
class Selection;

// The Screen window: the captured frame at twice its size, each pixel in the
// colour of the ROM byte its palette entry is linked to, as the bytes are now,
// so an edit shows on the game's own screen at once. Below it the strip of
// the 32 palette entries. A click on a pixel selects its entry's byte in the
// main view, a double-click opens the picker on it; Link ties the entry chosen
// in the strip to the byte selected in the main window. It draws itself: any
// change of a linked byte, of the colour table or of the capture marks it
// stale, and it is built again at its next paint.
class ScreenWindow : public ToolWindow {
    Q_OBJECT
public:
    static constexpr QPoint FramePosition{8, 8};
    static constexpr int FrameScale = 2;
    static constexpr QPoint StripPosition{8, 496};
    static constexpr int ClientWidth = 528;
    static constexpr int ClientHeight = 640;

    // Owned by owner, a tool window of it; the rest outlives it.
    ScreenWindow(const RomDocument& document, const Selection& selection, const Palette& colors,
                 const GameCapture& capture, QWidget* owner);
    ~ScreenWindow() override;

    const EntryLinks& links() const { return links_; }
    // The entry chosen in the strip (or by a click on the screen), -1 for none.
    int chosenEntry() const { return chosen_; }
    void chooseEntry(int entry);
    // The chosen entry now reads the byte selected in the main window; Unlink: none.
    void link();
    void unlink();

    // The screen as shown now, 256 x 240: what Save Image writes.
    QImage screenImage() const;
    // The colour entry shows in the strip now.
    std::uint32_t stripColor(int entry) const;
    // The entry under the pointer, -1 for none.
    int hoveredEntry() const { return hovered_; }
    // Entry's swatch in the strip's coordinates; the entry at pos, or -1.
    static QRect entryRect(int entry);
    static int entryAt(QPoint pos);

    QWidget* frameArea() const;
    QWidget* strip() const;
    QLabel* pointLabel() const { return pointLabel_; }
    QCheckBox* originalColorsBox() const { return originalColorsBox_; }
    QPushButton* linkButton() const { return linkButton_; }
    QPushButton* unlinkButton() const { return unlinkButton_; }
    QPushButton* saveImageButton() const { return saveImageButton_; }

signals:
    // The picker should open on the byte at offset.
    void pickRequested(std::int32_t offset);
    void saveImageRequested();

private:
    friend class ScreenFrame;
    friend class EntryStrip;

    void createControls();
    void followCapture();
    void followBytes(std::int32_t first, std::int32_t end);
    // What is shown must be built again before it is painted.
    void markStale();
    void markIndexesStale();
    void updateButtons();
    // The byte entry reads, when it is linked to one the buffer holds.
    std::optional<std::int32_t> linkedByte(int entry) const;
    EntryPoint pointOf(int entry) const;
    // The entry a pixel of the screen was drawn from, -1 for none.
    int entryOfPixel(QPoint pixel) const;
    void hoverPixel(QPoint pixel);
    void hoverEntry(int entry);
    void clickEntry(int entry, bool fromScreen);
    void activateEntry(int entry);
    void paintFrame(QPainter& painter) const;
    // The screen at twice its size, built again when stale.
    const QImage& shownImage() const;

    const RomDocument& document_;
    const Selection& selection_;
    const Palette& colors_;
    const GameCapture& capture_;
    EntryLinks links_;
    int chosen_ = -1;
    int hovered_ = -1;
    // The pixel of the screen under the pointer, for its line of text.
    std::optional<QPoint> pointer_;

    mutable bool stale_ = true;
    mutable bool indexesStale_ = true;
    mutable QImage indexes_;
    mutable QImage shown_;

    ScreenFrame* frame_ = nullptr;
    EntryStrip* strip_ = nullptr;
    QLabel* pointLabel_ = nullptr;
    QCheckBox* originalColorsBox_ = nullptr;
    QPushButton* linkButton_ = nullptr;
    QPushButton* unlinkButton_ = nullptr;
    QPushButton* saveImageButton_ = nullptr;
};
