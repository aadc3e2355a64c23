#pragma once

#include "tiles.h"
#include "toolwindow.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <optional>

class ColorCell;
class Palette;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class RomDocument;
class Selection;
class TileArea;

// The tile preview: a page of 256 tiles of the document drawn in the colours
// of four bytes of it, the palette, that start at an offset which follows the
// selection. The tiles come from the CHR ROM the header names, a 4 KiB page at
// a time, or from any offset. It draws itself: while it is shown, a change of
// its page, its palette or where they are marks the tiles stale, and they are
// drawn once, at the tile area's next paint or when the image is first read.
// It asks the main view to show and select a double-clicked tile's first byte
// as the history's steps do.
class TilePreviewWindow : public ToolWindow {
    Q_OBJECT
public:
    enum class Source { ChrRom, AtOffset };

    static constexpr QPoint TileAreaPosition{8, 8};
    static constexpr int ClientWidth = 472;
    static constexpr int ClientHeight = 296;
    // Right, Left, Up and Down in the tile area move the start of "At offset" by these.
    static constexpr std::int32_t TileRowBytes = TilePageColumns * TileBytes;

    // Owned by owner, a tool window of it.
    TilePreviewWindow(const RomDocument& document, Selection& selection, const Palette& palette, QWidget* owner);
    ~TilePreviewWindow() override;

    // Another file became the document: the source goes back to its default
    // for it, the palette to the selection, and the palette is no longer held.
    void documentOpened() override;

    Source source() const { return source_; }
    std::int32_t paletteOffset() const { return palette_; }
    bool paletteHeld() const;
    // The first byte of the page of tiles shown, and the number of its first tile.
    std::int32_t tileStart() const;
    std::int32_t firstTileNumber() const;
    // The tile area, TileAreaSide square, drawn first if a change left it stale;
    // hidden, the window keeps what it showed last.
    const QImage& image() const;
    // The tiles at their own size, indexed in their four colours: what Save Image writes.
    QImage sheetImage() const;

    QWidget* tileArea() const;
    QRadioButton* chrRomButton() const { return chrRomButton_; }
    QRadioButton* atOffsetButton() const { return atOffsetButton_; }
    QLineEdit* offsetBox() const { return offsetBox_; }
    QScrollBar* chrScrollBar() const { return chrScrollBar_; }
    QCheckBox* holdPaletteBox() const { return holdPaletteBox_; }
    ColorCell* swatch(int value) const { return swatches_[static_cast<std::size_t>(value)]; }
    QLabel* paletteLabel() const { return paletteLabel_; }
    QLabel* tileLabel() const { return tileLabel_; }
    QPushButton* saveImageButton() const { return saveImageButton_; }

signals:
    void saveImageRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Page Up and Page Down anywhere in it, the arrows on the tile area in "At offset".
    bool claimsKey(const QKeyEvent& key, const QWidget* focus) const override;

private:
    friend class TileArea;

    void createControls();
    void followSelection(std::int32_t offset);
    // The controls follow the header; the source falls back to "At offset" when CHR ROM is gone.
    void followHeader();
    void resetSource();
    void setSource(Source source);
    void showSourceControls();
    // What the hex box shows once the start moved: the start, or what the user is typing.
    enum class BoxText { ShowStart, AsTyped };
    // The one way the start of "At offset" changes, kept within the bytes.
    void setStartOffset(std::int64_t offset, BoxText box = BoxText::ShowStart);
    void showStartOffset();
    void takeTypedOffset(const QString& text);
    std::int32_t lastByte() const;
    int chrPageCount() const;
    // Keys of the tile area that move the start of "At offset"; false for any other.
    bool moveStartByKey(const QKeyEvent& event);
    void page(int pages);
    void hoverTile(int tile);
    void showTileLine();
    void selectTile(int tile);
    void showSwatches(const TilePalette& palette);
    // A change reached the window: the swatches and the lines show it now, the
    // tiles are marked stale where it changed them; nothing while it is hidden,
    // since showing it reads everything again.
    void followChange();
    // Decodes and draws the tiles if they are stale.
    void refresh() const;

    const RomDocument& document_;
    Selection& selection_;
    const Palette& colors_;

    Source source_ = Source::AtOffset;
    std::int32_t startOffset_ = 0;  // where "At offset" starts
    // The CHR ROM page to return to once the header names CHR ROM again, after
    // it fell back to "At offset" because the header lost it.
    std::optional<int> chrReturnPage_;
    std::int32_t palette_ = 0;
    int hoveredTile_ = -1;
    // A selection the preview makes itself leaves the palette where it is.
    bool selectingTile_ = false;

    // The page and colours last drawn: the sheet decodes page_, the image shows both.
    // Drawn on demand; imageStale_ says a change since may have altered them.
    mutable std::array<std::uint8_t, TilePageBytes> page_{};
    mutable TileSheet sheet_{};
    mutable TileColors drawnColors_{};
    mutable std::int32_t drawnStart_ = 0;
    // A write touched the page since it was decoded.
    mutable bool pageStale_ = false;
    mutable bool imageStale_ = false;
    mutable bool drawn_ = false;
    mutable QImage image_;

    TileArea* tileArea_ = nullptr;
    QScrollBar* chrScrollBar_ = nullptr;
    QLabel* tileLabel_ = nullptr;
    QRadioButton* chrRomButton_ = nullptr;
    QRadioButton* atOffsetButton_ = nullptr;
    QLineEdit* offsetBox_ = nullptr;
    QCheckBox* holdPaletteBox_ = nullptr;
    std::array<ColorCell*, 4> swatches_{};
    QLabel* paletteLabel_ = nullptr;
    QPushButton* saveImageButton_ = nullptr;
};
