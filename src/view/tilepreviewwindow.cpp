#include "tilepreviewwindow.h"

#include "colorcell.h"
#include "cpumap.h"
#include "fonts.h"
#include "hextext.h"
#include "imagefile.h"
#include "ines.h"
#include "palette.h"
#include "romdocument.h"
#include "selection.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <span>

namespace {

constexpr int ScrollBarLeft = TilePreviewWindow::TileAreaPosition.x() + TileAreaSide + 2;
constexpr int ScrollBarWidth = 17;
constexpr int TileLineTop = TilePreviewWindow::TileAreaPosition.y() + TileAreaSide + 8;
constexpr int ControlsLeft = ScrollBarLeft + ScrollBarWidth + 13;
constexpr int SwatchSide = 32;
constexpr int SwatchStep = 40;
constexpr int SwatchesTop = 100;

bool plainKey(const QKeyEvent& event)
{
    return (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// QLabel::clear() repaints even an empty label; a redraw repaints only what changed.
void setTextIfChanged(QLabel& label, const QString& text)
{
    if (label.text() != text)
        label.setText(text);
}

bool isPageKey(const QKeyEvent& event)
{
    return (event.key() == Qt::Key_PageUp || event.key() == Qt::Key_PageDown) && plainKey(event);
}

// The page's bytes into page, 0 past the end.
void takePage(std::span<const std::uint8_t> bytes, std::int64_t start, std::array<std::uint8_t, TilePageBytes>& page)
{
    page.fill(0);
    const auto size = static_cast<std::int64_t>(bytes.size());
    const std::int64_t end = std::min<std::int64_t>(start + TilePageBytes, size);
    if (start >= 0 && start < end)
        std::copy(bytes.begin() + start, bytes.begin() + end, page.begin());
}

bool overlaps(std::int64_t first, std::int64_t end, std::int64_t start, std::int64_t length)
{
    return first < start + length && end > start;
}

}  // namespace

// The 16 x 16 tiles at twice their size: the window's image, the mouse and,
// in "At offset", the arrow keys. Everything it learns goes to the window.
class TileArea : public QWidget {
public:
    explicit TileArea(TilePreviewWindow& window) : QWidget(&window), window_(window)
    {
        setFixedSize(TileAreaSide, TileAreaSide);
        setAttribute(Qt::WA_OpaquePaintEvent);
        // A click gives it the keys, so the arrows move the start of "At offset".
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    static int tileAt(QPoint pos)
    {
        constexpr int Side = TileSide * TileScale;
        if (pos.x() < 0 || pos.y() < 0 || pos.x() >= TileAreaSide || pos.y() >= TileAreaSide)
            return -1;
        return pos.y() / Side * TilePageColumns + pos.x() / Side;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, window_.image());
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        setFocus(Qt::MouseFocusReason);
    }

    void mouseMoveEvent(QMouseEvent* event) override { window_.hoverTile(tileAt(event->position().toPoint())); }

    void leaveEvent(QEvent*) override { window_.hoverTile(-1); }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton)
            window_.selectTile(tileAt(event->position().toPoint()));
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!window_.moveStartByKey(*event))
            QWidget::keyPressEvent(event);  // the window takes Page Up and Page Down
    }

private:
    TilePreviewWindow& window_;
};

TilePreviewWindow::TilePreviewWindow(const RomDocument& document, Selection& selection, const Palette& palette,
                                     QWidget* owner)
    : ToolWindow(owner, FixedToolWindowFlags),
      document_(document),
      selection_(selection),
      colors_(palette),
      image_(TileAreaSide, TileAreaSide, QImage::Format_RGB32)
{
    setWindowTitle(QStringLiteral("Tile Preview"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(dialogFont());
    image_.fill(Qt::black);
    createControls();
    resetSource();
    palette_ = selection_.offset();

    // Hidden, the preview marks nothing: showing it reads everything again.
    // The header and the length come first, so the page drawn is of the source they leave.
    const auto followLayout = [this] {
        if (isVisible())
            followHeader();
    };
    connect(&document_, &RomDocument::headerChanged, this, followLayout);
    connect(&document_, &RomDocument::lengthChanged, this, followLayout);
    // Only a write to the page of tiles or to the four palette bytes is drawn
    // again, or one that moved the page (a new header).
    connect(&document_, &RomDocument::bytesChanged, this, [this](std::int32_t first, std::int32_t end) {
        if (!isVisible())
            return;
        const bool onPage = overlaps(first, end, tileStart(), TilePageBytes);
        pageStale_ = pageStale_ || onPage;
        if (onPage || overlaps(first, end, palette_, 4) || tileStart() != drawnStart_)
            followChange();
    });
    connect(&colors_, &Palette::changed, this, &TilePreviewWindow::followChange);
    connect(&selection_, &Selection::changed, this, &TilePreviewWindow::followSelection);
}

// The children go after this, in ~QWidget: the hex box's last editingFinished
// (its focus leaving it) must not reach a window that is no longer one.
TilePreviewWindow::~TilePreviewWindow()
{
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void TilePreviewWindow::createControls()
{
    tileArea_ = new TileArea(*this);
    tileArea_->move(TileAreaPosition);

    chrScrollBar_ = new QScrollBar(Qt::Vertical, this);
    chrScrollBar_->setGeometry(ScrollBarLeft, TileAreaPosition.y(), ScrollBarWidth, TileAreaSide);
    chrScrollBar_->setRange(0, 0);
    chrScrollBar_->setPageStep(1);
    // Page Up and Page Down reach it from anywhere in the window, so it needs no focus of its own.
    chrScrollBar_->setFocusPolicy(Qt::NoFocus);
    connect(chrScrollBar_, &QScrollBar::valueChanged, this, &TilePreviewWindow::followChange);

    tileLabel_ = new QLabel(this);
    tileLabel_->setFont(courierFont(9));
    tileLabel_->setGeometry(TileAreaPosition.x(), TileLineTop, ScrollBarLeft + ScrollBarWidth - TileAreaPosition.x(), 16);

    chrRomButton_ = new QRadioButton(QStringLiteral("CHR ROM"), this);
    chrRomButton_->setGeometry(ControlsLeft, 8, 150, 20);
    atOffsetButton_ = new QRadioButton(QStringLiteral("At offset"), this);
    atOffsetButton_->setGeometry(ControlsLeft, 36, 80, 20);
    // The user's choice of a source, or a start typed or moved, ends any return to CHR ROM.
    connect(chrRomButton_, &QRadioButton::toggled, this, [this](bool on) {
        chrReturnPage_.reset();
        if (on)
            setSource(Source::ChrRom);
    });
    connect(atOffsetButton_, &QRadioButton::toggled, this, [this](bool on) {
        chrReturnPage_.reset();
        if (on)
            setSource(Source::AtOffset);
    });
    // Also a click on the source already chosen.
    for (QRadioButton* button : {chrRomButton_, atOffsetButton_})
        connect(button, &QRadioButton::clicked, this, [this] { chrReturnPage_.reset(); });

    offsetBox_ = new QLineEdit(this);
    offsetBox_->setFont(courierFont(9));
    offsetBox_->setGeometry(ControlsLeft + 84, 35, 80, 22);
    offsetBox_->setMaxLength(8);
    offsetBox_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,8}")), offsetBox_));
    connect(offsetBox_, &QLineEdit::textEdited, this, &TilePreviewWindow::takeTypedOffset);
    offsetBox_->installEventFilter(this);
    // What was typed stays as typed until the box is left; then it shows where the tiles start.
    connect(offsetBox_, &QLineEdit::editingFinished, this, &TilePreviewWindow::showStartOffset);

    holdPaletteBox_ = new QCheckBox(QStringLiteral("&Hold palette"), this);
    holdPaletteBox_->setGeometry(ControlsLeft, 72, 150, 20);

    for (std::size_t v = 0; v < swatches_.size(); ++v) {
        auto* cell = new ColorCell(this);
        cell->setGeometry(ControlsLeft + SwatchStep * static_cast<int>(v), SwatchesTop, SwatchSide, SwatchSide);
        cell->setFont(courierFont(8.25));
        cell->setAlignment(Qt::AlignCenter);
        cell->setBackColor(Black);
        cell->setForeColor(White);
        swatches_[v] = cell;
    }
    paletteLabel_ = new QLabel(this);
    paletteLabel_->setFont(courierFont(9));
    paletteLabel_->setGeometry(ControlsLeft, SwatchesTop + SwatchSide + 8, ClientWidth - ControlsLeft - 8, 16);
    paletteLabel_->setText(QStringLiteral("Palette at ") + offsetCaption(palette_));

    saveImageButton_ = new QPushButton(QStringLiteral("Save &Image..."), this);
    saveImageButton_->setGeometry(ClientWidth - 8 - 104, ClientHeight - 8 - 24, 104, 24);
    connect(saveImageButton_, &QPushButton::clicked, this, &TilePreviewWindow::saveImageRequested);

    setTabOrder(tileArea_, chrRomButton_);
    setTabOrder(chrRomButton_, atOffsetButton_);
    setTabOrder(atOffsetButton_, offsetBox_);
    setTabOrder(offsetBox_, holdPaletteBox_);
    setTabOrder(holdPaletteBox_, saveImageButton_);
}

const QImage& TilePreviewWindow::image() const
{
    refresh();
    return image_;
}

QImage TilePreviewWindow::sheetImage() const
{
    refresh();
    return tileSheetImage(sheet_, drawnColors_);
}

QWidget* TilePreviewWindow::tileArea() const
{
    return tileArea_;
}

bool TilePreviewWindow::paletteHeld() const
{
    return holdPaletteBox_->isChecked();
}

void TilePreviewWindow::documentOpened()
{
    holdPaletteBox_->setChecked(false);
    palette_ = selection_.offset();
    hoveredTile_ = -1;
    pageStale_ = true;
    resetSource();
    followChange();
}

void TilePreviewWindow::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    // Shown by the program, not restored by the desktop: the palette starts at the selection.
    if (event->spontaneous())
        return;
    if (!paletteHeld())
        palette_ = selection_.offset();
    // Hidden, it heard of no change of the bytes.
    pageStale_ = true;
    followHeader();
    followChange();
}

// What it showed last is what it keeps while hidden, as if it had been painted.
void TilePreviewWindow::hideEvent(QHideEvent* event)
{
    refresh();
    ToolWindow::hideEvent(event);
}

void TilePreviewWindow::followSelection(std::int32_t offset)
{
    if (selectingTile_ || paletteHeld() || !isVisible())
        return;
    // Selecting one of the four keeps them, so each can be edited in turn.
    const std::int64_t into = std::int64_t{offset} - palette_;
    if (into >= 0 && into < 4)
        return;
    palette_ = offset;
    followChange();
}

void TilePreviewWindow::followHeader()
{
    const int page = chrScrollBar_->value();
    {
        const QSignalBlocker quiet(chrScrollBar_);
        chrScrollBar_->setMaximum(std::max(0, chrPageCount() - 1));
    }
    // A shorter ROM: the start is held to its last byte.
    startOffset_ = std::min(startOffset_, lastByte());
    const bool chr = document_.header().chr.known();
    if (source_ == Source::ChrRom && !chr) {
        // Not the user's choice: CHR ROM comes back, at this page, when the header names it again.
        source_ = Source::AtOffset;
        chrReturnPage_ = page;
    } else if (source_ == Source::AtOffset && chr && chrReturnPage_) {
        source_ = Source::ChrRom;
        const QSignalBlocker quiet(chrScrollBar_);
        chrScrollBar_->setValue(std::min(*chrReturnPage_, chrScrollBar_->maximum()));
        chrReturnPage_.reset();
    }
    showSourceControls();
}

void TilePreviewWindow::resetSource()
{
    chrReturnPage_.reset();
    followHeader();
    {
        const QSignalBlocker quiet(chrScrollBar_);
        chrScrollBar_->setValue(0);
    }
    const InesHeader& header = document_.header();
    // The PRG start (also where its size is unknown), or 0 without a header.
    const std::int64_t start = header.valid() ? header.prg.start : 0;
    startOffset_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(start, 0, lastByte()));
    source_ = header.chr.known() ? Source::ChrRom : Source::AtOffset;
    showSourceControls();
}

void TilePreviewWindow::setSource(Source source)
{
    if (source == source_)
        return;
    source_ = source;
    showSourceControls();
    followChange();
}

void TilePreviewWindow::showSourceControls()
{
    const bool chr = source_ == Source::ChrRom;
    {
        const QSignalBlocker quietChr(chrRomButton_);
        const QSignalBlocker quietOffset(atOffsetButton_);
        chrRomButton_->setEnabled(document_.header().chr.known());
        chrRomButton_->setChecked(chr);
        atOffsetButton_->setChecked(!chr);
    }
    chrScrollBar_->setEnabled(chr);
    offsetBox_->setEnabled(!chr);
    showStartOffset();
}

std::int32_t TilePreviewWindow::lastByte() const
{
    return std::max(0, document_.size() - 1);
}

int TilePreviewWindow::chrPageCount() const
{
    const RomRegion& chr = document_.header().chr;
    return chr.known() ? (chr.size() + TilePageBytes - 1) / TilePageBytes : 0;
}

std::int32_t TilePreviewWindow::tileStart() const
{
    if (source_ == Source::ChrRom)
        return document_.header().chr.start + chrScrollBar_->value() * TilePageBytes;
    return startOffset_;
}

std::int32_t TilePreviewWindow::firstTileNumber() const
{
    return source_ == Source::ChrRom ? chrScrollBar_->value() * TilesPerPage : 0;
}

void TilePreviewWindow::setStartOffset(std::int64_t offset, BoxText box)
{
    chrReturnPage_.reset();
    const auto start = static_cast<std::int32_t>(std::clamp<std::int64_t>(offset, 0, lastByte()));
    if (start == startOffset_)
        return;
    startOffset_ = start;
    if (box == BoxText::ShowStart)
        showStartOffset();
    followChange();
}

void TilePreviewWindow::showStartOffset()
{
    offsetBox_->setText(padHex(hexText(startOffset_), 8));
}

void TilePreviewWindow::takeTypedOffset(const QString& text)
{
    chrReturnPage_.reset();
    if (const std::optional<std::uint32_t> typed = parseHexDigits(text))
        setStartOffset(*typed, BoxText::AsTyped);
}

bool TilePreviewWindow::moveStartByKey(const QKeyEvent& event)
{
    if (source_ != Source::AtOffset || !plainKey(event))
        return false;
    std::int64_t by = 0;
    switch (event.key()) {
    case Qt::Key_Left: by = -1; break;
    case Qt::Key_Right: by = 1; break;
    case Qt::Key_Up: by = -TileRowBytes; break;
    case Qt::Key_Down: by = TileRowBytes; break;
    default: return false;
    }
    setStartOffset(startOffset_ + by);
    return true;
}

void TilePreviewWindow::page(int pages)
{
    if (source_ == Source::ChrRom)
        chrScrollBar_->setValue(chrScrollBar_->value() + pages);
    else
        setStartOffset(std::int64_t{startOffset_} + std::int64_t{pages} * TilePageBytes);
}

// Page Up and Page Down reach the window from whichever control has the focus
// and ignores them, except from the hex box, which is for typing.
void TilePreviewWindow::keyPressEvent(QKeyEvent* event)
{
    if (isPageKey(*event)) {
        page(event->key() == Qt::Key_PageUp ? -1 : 1);
        event->accept();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

bool TilePreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == offsetBox_ && event->type() == QEvent::KeyPress && isPageKey(static_cast<QKeyEvent&>(*event)))
        return true;  // taken, so it goes no further
    return ToolWindow::eventFilter(watched, event);
}

bool TilePreviewWindow::claimsKey(const QKeyEvent& key, const QWidget* focus) const
{
    if (isPageKey(key))
        return true;
    if (focus != tileArea_ || source_ != Source::AtOffset || !plainKey(key))
        return false;
    return key.key() == Qt::Key_Left || key.key() == Qt::Key_Right || key.key() == Qt::Key_Up ||
           key.key() == Qt::Key_Down;
}

void TilePreviewWindow::hoverTile(int tile)
{
    if (tile == hoveredTile_)
        return;
    hoveredTile_ = tile;
    showTileLine();
}

void TilePreviewWindow::showTileLine()
{
    if (hoveredTile_ < 0) {
        setTextIfChanged(*tileLabel_, {});
        return;
    }
    const std::int32_t number = firstTileNumber() + hoveredTile_;
    const std::int32_t offset = tileStart() + hoveredTile_ * TileBytes;
    QString line = QStringLiteral("Tile 0x%1 at %2").arg(padHex(hexText(number), 3), offsetCaption(offset));
    if (const std::optional<std::int32_t> bank = chrBankOf(document_.header(), offset))
        line += QStringLiteral(", CHR bank ") + bankCaption(*bank);
    setTextIfChanged(*tileLabel_, line);
}

void TilePreviewWindow::selectTile(int tile)
{
    if (tile < 0)
        return;
    const std::int64_t offset = std::int64_t{tileStart()} + std::int64_t{tile} * TileBytes;
    if (offset >= document_.size())
        return;
    const auto first = static_cast<std::int32_t>(offset);
    selectingTile_ = true;
    requestShowAndSelect(first, PageGrid::PageStart::PageOfOffset);
    selectingTile_ = false;
}

void TilePreviewWindow::showSwatches(const TilePalette& palette)
{
    for (std::size_t v = 0; v < swatches_.size(); ++v) {
        const TileSwatch& s = palette.swatches[v];
        ColorCell& cell = *swatches_[v];
        const bool color = s.kind == TileSwatch::Kind::Color;
        cell.setBackColor(color ? s.color : Black);
        cell.setForeColor(color ? textColorFor(s.value) : White);
        setTextIfChanged(cell, swatchCaption(s));
    }
}

void TilePreviewWindow::followChange()
{
    if (!isVisible())
        return;
    const TilePalette palette = tilePalette(document_.bytes().span(), palette_, colors_.colors());
    // Only what changed is drawn again: after an edit of a palette byte off
    // the page the tiles are coloured again, not decoded.
    if (pageStale_ || !drawn_ || tileStart() != drawnStart_ || palette.colors() != drawnColors_) {
        imageStale_ = true;
        tileArea_->update();
    }
    showSwatches(palette);
    setTextIfChanged(*paletteLabel_, QStringLiteral("Palette at ") + offsetCaption(palette_));
    showTileLine();
}

void TilePreviewWindow::refresh() const
{
    if (!imageStale_)
        return;
    imageStale_ = false;
    const std::span<const std::uint8_t> bytes = document_.bytes().span();
    const TileColors colors = tilePalette(bytes, palette_, colors_.colors()).colors();
    const bool pageChanged = pageStale_ || !drawn_ || tileStart() != drawnStart_;
    if (pageChanged) {
        takePage(bytes, tileStart(), page_);
        decodeTilePage(page_, 0, sheet_);
        drawnStart_ = tileStart();
        pageStale_ = false;
    }
    if (pageChanged || colors != drawnColors_) {
        drawTileArea(sheet_, colors, image_);
        drawnColors_ = colors;
        drawn_ = true;
    }
}
