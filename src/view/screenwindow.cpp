/*
 * Shows a captured NES screen at double size with a strip of its 32 palette entries, and links
 * entries to document bytes so that edits recolour the picture. Signals from the capture,
 * document, palette and selection only set stale flags, refresh texts and buttons and ask for
 * repaints; shownImage() does the rebuilding when the picture is next needed. It caches two
 * layers: pixel indexes, which hang on the capture, the links and the original-colours box, and
 * the colours looked up through them. The two child widgets turn mouse positions into pixels or
 * entries and hand them to the window, which keeps the links and the chosen and hovered entries;
 * -1 stands for no entry.
 */
#include "screenwindow.h"

#include "colorcell.h"
#include "fonts.h"
#include "gamecapture.h"
#include "ines.h"
#include "palette.h"
#include "romdocument.h"
#include "selection.h"
#include "selectionframe.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cstring>

namespace {

constexpr int FrameWidth = NesScreenWidth * ScreenWindow::FrameScale;
constexpr int FrameHeight = NesScreenHeight * ScreenWindow::FrameScale;
constexpr int StripWidth = FrameWidth;
// An 18-pixel swatch plus the 2 pixels that EntryStrip::outline() adds above and below fills a row
// of 22; likewise a step of 52 is 48 + 2 + 2. Outlines of neighbouring swatches therefore touch
// but do not overlap, and one can be repainted without cutting into the next.
constexpr int StripRowHeight = 22;
constexpr int StripHeight = 4 * StripRowHeight;
constexpr int StripLabelWidth = 44;
constexpr int StripGroupWidth = StripWidth / 2;
constexpr int SwatchStep = 52;
constexpr int SwatchWidth = 48;
constexpr int SwatchHeight = 18;
constexpr int PointLineTop = ScreenWindow::StripPosition.y() + StripHeight + 2;
constexpr int ControlsTop = PointLineTop + 22;

// Palettes run left to right, two to a row: palette 5 is in column 1 of row 2, so its label starts
// at x = 256, y = 2 * 22 + 2 = 46.
QRect labelRect(int palette)
{
    return {(palette % 2) * StripGroupWidth, (palette / 2) * StripRowHeight + 2, StripLabelWidth, SwatchHeight};
}

}  // namespace

// The captured screen at twice its size; the pointer on it names a pixel's entry.
class ScreenFrame : public QWidget {
public:
    explicit ScreenFrame(ScreenWindow& window) : QWidget(&window), window_(window)
    {
        setFixedSize(FrameWidth, FrameHeight);
        // paintFrame() covers the whole widget with an image of exactly this size, so Qt need not
        // clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, Qt sends move events only while a button is held, and hovering would
        // name nothing.
        setMouseTracking(true);
    }

    // A drag that began here keeps sending positions from outside the widget, so the result is
    // held to the screen's edge. This also keeps a drag from yielding a negative pixel, which
    // hoverPixel() takes to mean that the pointer has left. Position (101.5, 600) gives pixel (50,
    // 239).
    static QPoint pixelAt(QPointF pos)
    {
        return {std::clamp(static_cast<int>(pos.x()) / ScreenWindow::FrameScale, 0, NesScreenWidth - 1),
                std::clamp(static_cast<int>(pos.y()) / ScreenWindow::FrameScale, 0, NesScreenHeight - 1)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        window_.paintFrame(painter);
    }
    void mouseMoveEvent(QMouseEvent* event) override { window_.hoverPixel(pixelAt(event->position())); }
    void leaveEvent(QEvent*) override { window_.hoverPixel({-1, -1}); }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton)
            window_.clickEntry(window_.entryOfPixel(pixelAt(event->position())), true);
    }
    // Qt delivers an ordinary press before the double-click, so clickEntry() has already run for
    // the first click.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton)
            window_.activateEntry(window_.entryOfPixel(pixelAt(event->position())));
    }

private:
    ScreenWindow& window_;
};

// The 32 entries in four rows of eight, each in the colour it shows now.
class EntryStrip : public QWidget {
public:
    explicit EntryStrip(ScreenWindow& window) : QWidget(&window), window_(window)
    {
        setFixedSize(StripWidth, StripHeight);
        setMouseTracking(true);
    }

    // The area an entry can paint on, wider than the swatch because the hover frame lies outside
    // it. Every partial repaint of an entry must ask for this rectangle, or parts of an old frame
    // stay behind.
    static QRect outline(int entry) { return ScreenWindow::entryRect(entry).adjusted(-2, -2, 2, 2); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setFont(font());
        for (int p = 0; p < 8; ++p)
            if (event->rect().intersects(labelRect(p)))
                painter.drawText(labelRect(p), Qt::AlignLeft | Qt::AlignVCenter, paletteName(p));
        for (int e = 0; e < PaletteEntries; ++e) {
            const QRect rect = ScreenWindow::entryRect(e);
            if (!event->rect().intersects(outline(e)))
                continue;
            const std::uint32_t color = window_.stripColor(e);
            painter.fillRect(rect, toQColor(color));
            const QColor mark = toQColor(frameColorFor(color));
            if (window_.links_.linked(e))
                painter.fillRect(QRect(rect.topLeft() + QPoint(3, 3), QSize(5, 5)), mark);
            if (e == window_.chosen_)
                paintSelectionFrame(painter, rect, frameColorFor(color));
            if (e == window_.hovered_) {
                painter.setPen(palette().color(QPalette::WindowText));
                // A one-pixel pen draws drawRect()'s right and bottom edges one pixel beyond the
                // rectangle's size; the adjustment keeps them inside outline().
                painter.drawRect(outline(e).adjusted(0, 0, -1, -1));
            }
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override { window_.hoverEntry(ScreenWindow::entryAt(event->position().toPoint())); }
    void leaveEvent(QEvent*) override { window_.hoverEntry(-1); }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton)
            window_.clickEntry(ScreenWindow::entryAt(event->position().toPoint()), false);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton)
            window_.activateEntry(ScreenWindow::entryAt(event->position().toPoint()));
    }

private:
    ScreenWindow& window_;
};

ScreenWindow::ScreenWindow(const RomDocument& document, const Selection& selection, const Palette& colors,
                           const GameCapture& capture, QWidget* owner)
    : ToolWindow(owner, FixedToolWindowFlags),
      document_(document),
      selection_(selection),
      colors_(colors),
      capture_(capture),
      shown_(FrameWidth, FrameHeight, QImage::Format_RGB32)
{
    setWindowTitle(QStringLiteral("Screen"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(dialogFont());
    // The controls must exist before the signals are connected and followCapture() runs, since the
    // slots use the labels, buttons and child widgets without checking them.
    createControls();

    connect(&capture_, &GameCapture::changed, this, &ScreenWindow::followCapture);
    connect(&document_, &RomDocument::bytesChanged, this, &ScreenWindow::followBytes);
    // A new length can put a linked offset outside the document or back in it, and does the same
    // to the selected offset that Link depends on.
    connect(&document_, &RomDocument::lengthChanged, this, [this] {
        markStale();
        updateButtons();
    });
    // New colours leave the pixel indexes as they are, so markStale() is enough here.
    connect(&colors_, &Palette::changed, this, &ScreenWindow::markStale);
    connect(&selection_, &Selection::changed, this, &ScreenWindow::updateButtons);
    followCapture();
}

ScreenWindow::~ScreenWindow() = default;

void ScreenWindow::createControls()
{
    frame_ = new ScreenFrame(*this);
    frame_->move(FramePosition);
    strip_ = new EntryStrip(*this);
    strip_->move(StripPosition);

    pointLabel_ = new QLabel(this);
    pointLabel_->setFont(courierFont(9));
    pointLabel_->setGeometry(FramePosition.x(), PointLineTop, FrameWidth, 16);

    originalColorsBox_ = new QCheckBox(QStringLiteral("&Original colors"), this);
    originalColorsBox_->setGeometry(FramePosition.x(), ControlsTop, 150, 24);
    // The box is an input of capturedScreenIndexes(), so switching it needs the indexes rebuilt
    // and not just the colours.
    connect(originalColorsBox_, &QCheckBox::toggled, this, &ScreenWindow::markIndexesStale);

    const auto button = [this](const QString& caption, int left, int width) {
        auto* b = new QPushButton(caption, this);
        b->setGeometry(left, ControlsTop, width, 24);
        return b;
    };
    linkButton_ = button(QStringLiteral("&Link"), 256, 72);
    unlinkButton_ = button(QStringLiteral("&Unlink"), 336, 72);
    saveImageButton_ = button(QStringLiteral("Save &Image..."), 416, 104);
    connect(linkButton_, &QPushButton::clicked, this, &ScreenWindow::link);
    connect(unlinkButton_, &QPushButton::clicked, this, &ScreenWindow::unlink);
    connect(saveImageButton_, &QPushButton::clicked, this, &ScreenWindow::saveImageRequested);
}

QWidget* ScreenWindow::frameArea() const
{
    return frame_;
}

QWidget* ScreenWindow::strip() const
{
    return strip_;
}

// The label's rectangle gives the row and the left edge. Entry 13 is colour 1 of palette 3: the
// label covers x = 256 to 299, so the swatch starts at 300 + 52 = 352, with its top at 24.
// QRect::right() is the last pixel inside, hence the + 1.
QRect ScreenWindow::entryRect(int entry)
{
    const int palette = entry / 4;
    const QRect label = labelRect(palette);
    return {label.right() + 1 + (entry % 4) * SwatchStep, label.top(), SwatchWidth, SwatchHeight};
}

// The labels and the gaps between swatches belong to no entry and give -1.
int ScreenWindow::entryAt(QPoint pos)
{
    for (int e = 0; e < PaletteEntries; ++e)
        if (entryRect(e).contains(pos))
            return e;
    return -1;
}

// A new capture brings its own links, and nothing chosen.
void ScreenWindow::followCapture()
{
    links_ = capture_.defaultLinks();
    chosen_ = -1;
    // Hover state must be cleared before markIndexesStale(), which would otherwise write the old
    // entry's text again through markStale().
    hovered_ = -1;
    pointer_.reset();
    pointLabel_->clear();
    markIndexesStale();
    updateButtons();
}

void ScreenWindow::followBytes(std::int32_t first, std::int32_t end)
{
    // The range is half open: end itself has not changed. Edits that touch no linked byte cost no
    // repaint.
    if (!links_.anyIn(first, end))
        return;
    stale_ = true;
    frame_->update();
    for (int e = 0; e < PaletteEntries; ++e)
        if (links_.linked(e) && links_.at(e) >= first && links_.at(e) < end)
            strip_->update(EntryStrip::outline(e));
    // The text under the pointer shows the byte's value, so it is written again even though the
    // mouse has not moved. hoverPixel() takes its pixel by value, which lets it reset pointer_
    // during this call.
    if (pointer_)
        hoverPixel(*pointer_);
    else if (hovered_ >= 0)
        hoverEntry(hovered_);
}

void ScreenWindow::markStale()
{
    stale_ = true;
    frame_->update();
    strip_->update();
    if (pointer_)
        hoverPixel(*pointer_);
    else if (hovered_ >= 0)
        hoverEntry(hovered_);
}

// For changes that alter which index a pixel gets: the capture, the links or the original-colours
// box. Both flags are needed, because shownImage() looks at indexesStale_ only once stale_ has let
// it past the cached picture.
void ScreenWindow::markIndexesStale()
{
    indexesStale_ = true;
    markStale();
}

// Must run after each change to the chosen entry, the links, the selection, the document's length
// or the capture, as the buttons' states are worked out from these.
void ScreenWindow::updateButtons()
{
    const bool chosen = capture_.hasCapture() && chosen_ >= 0;
    linkButton_->setEnabled(chosen && document_.bytes().contains(selection_.offset()));
    unlinkButton_->setEnabled(chosen && links_.linked(chosen_));
    saveImageButton_->setEnabled(capture_.hasCapture());
}

void ScreenWindow::chooseEntry(int entry)
{
    if (entry == chosen_)
        return;
    if (chosen_ >= 0)
        strip_->update(EntryStrip::outline(chosen_));
    chosen_ = entry;
    if (chosen_ >= 0)
        strip_->update(EntryStrip::outline(chosen_));
    updateButtons();
}

// Ties the chosen entry to the selected byte, replacing the link it had. The link lasts until the
// next capture, when followCapture() puts the default links back.
void ScreenWindow::link()
{
    if (!capture_.hasCapture() || chosen_ < 0 || !document_.bytes().contains(selection_.offset()))
        return;
    links_.set(chosen_, selection_.offset());
    markIndexesStale();
    updateButtons();
}

void ScreenWindow::unlink()
{
    if (chosen_ < 0 || !links_.linked(chosen_))
        return;
    links_.set(chosen_, EntryLinks::None);
    markIndexesStale();
    updateButtons();
}

// The byte an entry can really be read from. A link may point past the end once the document has
// shrunk; it then counts as none here but stays in links_, and works again if the document grows
// back.
std::optional<std::int32_t> ScreenWindow::linkedByte(int entry) const
{
    if (entry < 0 || entry >= PaletteEntries || !capture_.hasCapture())
        return std::nullopt;
    const std::int32_t offset = links_.at(entry);
    if (offset == EntryLinks::None || !document_.bytes().contains(offset))
        return std::nullopt;
    return offset;
}

int ScreenWindow::entryOfPixel(QPoint pixel) const
{
    if (!capture_.hasCapture() || pixel.x() < 0 || pixel.y() < 0)
        return -1;
    const std::uint8_t entry = capture_.current()->entries.at(pixel.x(), pixel.y());
    return entry == NoPaletteEntry ? -1 : entry;
}

// A linked entry reports the document's byte as it is now, an unlinked one the value held in the
// capture. For an entry of 0 or more a capture must be present; hoverPixel() and hoverEntry()
// check that before they call.
EntryPoint ScreenWindow::pointOf(int entry) const
{
    EntryPoint point;
    if (entry < 0)
        return point;
    point.entry = entry;
    if (const std::optional<std::int32_t> offset = linkedByte(entry)) {
        point.offset = *offset;
        point.value = document_.bytes()[*offset];
        point.cpu = cpuAddressText(document_.header(), *offset);
    } else {
        point.value = capture_.current()->frame.ppu.palette[static_cast<std::size_t>(entry)];
    }
    return point;
}

// Keeps the pixel in pointer_ so that markStale() and followBytes() can refresh its text. A pixel
// without an entry still gets a text, with no swatch framed. The swatch is switched here and not
// through hoverEntry(), which would forget the pixel and write the entry's text instead.
void ScreenWindow::hoverPixel(QPoint pixel)
{
    if (!capture_.hasCapture() || pixel.x() < 0) {
        pointer_.reset();
        pointLabel_->clear();
        hoverEntry(-1);
        return;
    }
    const int entry = entryOfPixel(pixel);
    if (hovered_ != entry) {
        if (hovered_ >= 0)
            strip_->update(EntryStrip::outline(hovered_));
        hovered_ = entry;
        if (hovered_ >= 0)
            strip_->update(EntryStrip::outline(hovered_));
    }
    pointer_ = pixel;
    pointLabel_->setText(screenPointText(pixel.x(), pixel.y(), pointOf(entry)));
}

void ScreenWindow::hoverEntry(int entry)
{
    // The pointer is on the strip or gone, so later refreshes must go through the hovered entry
    // and not through a pixel.
    pointer_.reset();
    if (hovered_ != entry) {
        if (hovered_ >= 0)
            strip_->update(EntryStrip::outline(hovered_));
        hovered_ = entry;
        if (hovered_ >= 0)
            strip_->update(EntryStrip::outline(hovered_));
    }
    if (entry >= 0 && capture_.hasCapture())
        pointLabel_->setText(entryText(pointOf(entry)));
    else
        pointLabel_->clear();
}

// A click on the screen also selects the entry's byte; one on the strip only
// chooses the entry, so the byte selected for Link stays selected.
void ScreenWindow::clickEntry(int entry, bool fromScreen)
{
    // A click beside the swatches, or on a pixel with no entry, leaves the earlier choice
    // standing.
    if (entry < 0 || !capture_.hasCapture())
        return;
    chooseEntry(entry);
    if (!fromScreen)
        return;
    if (const std::optional<std::int32_t> offset = linkedByte(entry))
        requestShowAndSelect(*offset, PageGrid::PageStart::PageOfOffset);
}

void ScreenWindow::activateEntry(int entry)
{
    if (entry >= 0 && capture_.hasCapture())
        chooseEntry(entry);
    // linkedByte() itself turns away -1 and a missing capture, so no early return is needed above.
    if (const std::optional<std::int32_t> offset = linkedByte(entry))
        emit pickRequested(*offset);
}

std::uint32_t ScreenWindow::stripColor(int entry) const
{
    if (!capture_.hasCapture())
        return Black;
    const NesCapture& capture = *capture_.current();
    // The captured value is used whatever the links say. The mask keeps the six bits that number
    // the 64 colours: 0x4F becomes 0x0F.
    if (originalColorsBox_->isChecked())
        return colors_[capture.frame.ppu.palette[static_cast<std::size_t>(entry)] & 0x3F];
    return entryColor(capture, links_, entry, document_.bytes().span(), colors_.colors());
}

QImage ScreenWindow::screenImage() const
{
    const QImage& shown = shownImage();
    QImage image(NesScreenWidth, NesScreenHeight, QImage::Format_RGB32);
    for (int y = 0; y < NesScreenHeight; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(shown.constScanLine(y * FrameScale));
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < NesScreenWidth; ++x)
            to[x] = from[static_cast<std::ptrdiff_t>(x) * FrameScale];
    }
    return image;
}

// Drawn at twice its size here rather than scaled by the painter, which costs
// several times more.
const QImage& ScreenWindow::shownImage() const
{
    if (!stale_)
        return shown_;
    stale_ = false;
    // indexesStale_ is left set here, so the indexes are still built once there is a capture.
    if (!capture_.hasCapture()) {
        shown_.fill(Qt::black);
        return shown_;
    }
    const NesCapture& capture = *capture_.current();
    if (indexesStale_) {
        indexes_ = capturedScreenIndexes(capture, links_, originalColorsBox_->isChecked());
        indexesStale_ = false;
    }
    // Only the table changes with the bytes: each pixel is looked up in it.
    const QList<QRgb> table = capturedScreenColors(capture, links_, document_.bytes().span(), colors_.colors());
    const QRgb* colorOf = table.constData();
    // The pairs and the two copied lines below fix the scale at two. With a larger FrameScale,
    // lineBytes would exceed the 256 * 8 = 2048 bytes that pairs holds.
    static_assert(sizeof(std::uint64_t) == 2 * sizeof(QRgb));
    const auto lineBytes = static_cast<std::size_t>(FrameWidth) * sizeof(QRgb);
    // Each pixel twice over, as one 64-bit store.
    std::array<std::uint64_t, ScreenIndexCount> pairOf{};
    // Both halves are the same colour, so byte order does not matter: 0xFF102030 becomes
    // 0xFF102030FF102030. The table must hold at least ScreenIndexCount colours.
    for (std::size_t i = 0; i < pairOf.size(); ++i)
        pairOf[i] = std::uint64_t{colorOf[i]} << 32 | colorOf[i];
    for (int y = 0; y < NesScreenHeight; ++y) {
        const std::uint8_t* from = indexes_.constScanLine(y);
        uchar* line = shown_.scanLine(y * FrameScale);
        std::array<std::uint64_t, NesScreenWidth> pairs;
        for (int x = 0; x < NesScreenWidth; ++x)
            pairs[static_cast<std::size_t>(x)] = pairOf[from[x]];
        std::memcpy(line, pairs.data(), lineBytes);
        std::memcpy(shown_.scanLine(y * FrameScale + 1), pairs.data(), lineBytes);
    }
    return shown_;
}

// Called from the frame's paint event, so several changes between two paints cost a single
// rebuild.
void ScreenWindow::paintFrame(QPainter& painter) const
{
    painter.drawImage(QPoint(0, 0), shownImage());
}
