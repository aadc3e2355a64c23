#include "pagegrid.h"

#include "colorcell.h"
#include "documentsession.h"
#include "fonts.h"
#include "selectionframe.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <optional>

namespace {

// The offset column and the grid overlap by one pixel; the grid is drawn over it.
constexpr int OffsetColumnWidth = 65;
constexpr int GridLeft = 64;
constexpr int GridWidth = PageColumns * CellSize;
constexpr int GridHeight = PageRows * CellSize;
constexpr int ScrollBarLeft = GridLeft + GridWidth;
constexpr int ScrollBarWidth = 17;
constexpr int ScrollBarHeight = GridHeight + 1;
constexpr int XImage = 64;
// The mark of a changed cell: the pixels x left of and y below its top-right pixel with x + y <= ChangeMarkSize.
constexpr int ChangeMarkSize = 5;

void paintChangeMark(QPainter& painter, const QRect& cell, const QColor& color)
{
    for (int y = 0; y <= ChangeMarkSize; ++y)
        painter.fillRect(cell.right() - (ChangeMarkSize - y), cell.top() + y, ChangeMarkSize - y + 1, 1, color);
}

}  // namespace

PageGrid::PageGrid(DocumentSession& session, std::function<GridOptions()> options, QWidget* parent)
    : QWidget(parent),
      session_(session),
      document_(session.document()),
      selection_(session.selection()),
      palette_(session.palette()),
      options_(std::move(options)),
      cellFont_(courierFont(8.25))
{
    setFixedSize(ScrollBarLeft + ScrollBarWidth, ScrollBarHeight);
    // Every pixel is painted here, so a redraw of the page repaints nothing below it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A click on a cell or Tab gives the grid the keys; a click on the offset column does not.
    setFocusPolicy(Qt::TabFocus);

    pageScrollBar_ = new QScrollBar(Qt::Vertical, this);
    pageScrollBar_->setGeometry(ScrollBarLeft, 0, ScrollBarWidth, ScrollBarHeight);
    pageScrollBar_->setRange(0, 0);
    pageScrollBar_->setSingleStep(1);
    pageScrollBar_->setPageStep(1);
    // Dragging draws through sliderMoved; the value itself changes on release.
    pageScrollBar_->setTracking(false);
    pageScrollBar_->setFocusPolicy(Qt::StrongFocus);  // so the arrow keys page too
    connect(pageScrollBar_, &QScrollBar::valueChanged, this, &PageGrid::showScrollPage);
    connect(pageScrollBar_, &QScrollBar::sliderMoved, this, &PageGrid::showScrollPage);

    // The frame follows the selection, whoever moves it.
    connect(&selection_, &Selection::changed, this, [this] {
        updateCell(framed_);
        framed_ = framedCell();
        updateCell(framed_);
    });
    // The scroll bar follows the length. A value it loses with its range moves
    // no view here: the command or the history step says where the view goes,
    // and the change of bytes that comes with it reaches to the longer length.
    connect(&document_, &RomDocument::lengthChanged, this, [this] {
        const QSignalBlocker quiet(pageScrollBar_);
        pageScrollBar_->setMaximum(lastPageNumber(document_.bytes()));
    });
    connect(&document_, &RomDocument::bytesChanged, this, &PageGrid::followBytes);
    // A new header may hide or show values anywhere; a new baseline may change the marks anywhere.
    connect(&document_, &RomDocument::headerChanged, this, &PageGrid::markStale);
    connect(&document_, &RomDocument::baselineChanged, this, &PageGrid::markStale);
    connect(&palette_, &Palette::changed, this, &PageGrid::followPalette);
    // Another file: its page 0, the scroll bar's range following its length.
    connect(&session_, &DocumentSession::opened, this, [this] {
        resetPages();
        showPage(0);
    });
}

// The session outlives the grid: nothing it says may reach a grid being torn down.
PageGrid::~PageGrid()
{
    disconnect(&session_, nullptr, this, nullptr);
    disconnect(&document_, nullptr, this, nullptr);
    disconnect(&selection_, nullptr, this, nullptr);
    disconnect(&palette_, nullptr, this, nullptr);
}

void PageGrid::followBytes(std::int32_t first, std::int32_t end)
{
    // Only a write to the bytes shown changes the page.
    if (std::int64_t{first} < std::int64_t{viewStart_} + PageSize && end > viewStart_)
        markStale();
}

// Every cell image was drawn in the old colours.
void PageGrid::followPalette()
{
    for (QPixmap& image : cellImages_)
        image = QPixmap();
    markStale();
}

void PageGrid::markStale()
{
    if (!hasPage_)
        return;
    stale_ = true;
    update(0, 0, ScrollBarLeft, GridHeight);
}

void PageGrid::refresh() const
{
    if (!stale_)
        return;
    stale_ = false;
    const GridOptions options = options_();
    view_ = buildPageView(document_.bytes(), palette_.colors(), options.hideUnlikelyValues, viewStart_,
                          document_.header().headerLength());
    marked_ = options.markChangedBytes ? document_.changes().changedCells(viewStart_) : std::bitset<PageCellCount>();
    offsetColumn_.clear();
    for (const OffsetLine& line : view_.lines)
        offsetColumn_.addLine(line.y, line.text);
    emit pageShown(viewStart_);
}

const PageView& PageGrid::pageView() const
{
    refresh();
    return view_;
}

const std::bitset<PageCellCount>& PageGrid::markedCells() const
{
    refresh();
    return marked_;
}

const OffsetColumn& PageGrid::offsetColumn() const
{
    refresh();
    return offsetColumn_;
}

QRect PageGrid::cellRect(int k)
{
    return {GridLeft + CellSize * (k % PageColumns), CellSize * (k / PageColumns), CellSize, CellSize};
}

int PageGrid::cellAt(QPoint pos)
{
    const int x = pos.x() - GridLeft;
    const int y = pos.y();
    if (x < 0 || y < 0 || x >= GridWidth || y >= GridHeight)
        return -1;
    return (y / CellSize) * PageColumns + x / CellSize;
}

QRect PageGrid::offsetColumnRect()
{
    return {0, 0, OffsetColumnWidth, GridHeight};
}

void PageGrid::showPage(std::int32_t start)
{
    viewStart_ = start;
    hasPage_ = true;
    framed_ = framedCell();
    markStale();
}

void PageGrid::showScrollPage()
{
    // While the thumb is dragged the value stays put; the slider shows where it is.
    showPage(pageScrollBar_->sliderPosition() * PageSize);
}

void PageGrid::setScrollValueQuietly(int value)
{
    const QSignalBlocker quiet(pageScrollBar_);
    pageScrollBar_->setValue(value);
}

void PageGrid::showOffset(std::int32_t offset, PageStart start)
{
    if (start == PageStart::AtOffset) {
        setScrollValueQuietly(offset / PageSize);
        showPage(offset);
        return;
    }
    const std::int64_t shown = std::int64_t{offset} - viewStart_;
    if (hasPage_ && shown >= 0 && shown < PageSize) {
        showPage(viewStart_);
        return;
    }
    const int page = offset / PageSize;
    setScrollValueQuietly(page);
    showPage(page * PageSize);
}

void PageGrid::selectOffset(std::int32_t offset)
{
    selection_.setOffset(offset);
    emit selectionChanged(offset);
}

void PageGrid::showAndSelect(std::int32_t offset, PageStart start)
{
    showOffset(offset, start);
    selectOffset(offset);
}

void PageGrid::resetPages()
{
    const QSignalBlocker quiet(pageScrollBar_);
    pageScrollBar_->setMaximum(lastPageNumber(document_.bytes()));
    pageScrollBar_->setValue(0);
}

int PageGrid::framedCell() const
{
    // The grid is enabled from the first successful open on.
    if (!isEnabled() || !hasPage_)
        return -1;
    const std::int64_t k = std::int64_t{selection_.offset()} - viewStart_;
    return k >= 0 && k < CellCount ? static_cast<int>(k) : -1;
}

void PageGrid::updateCell(int index)
{
    if (index >= 0)
        update(cellRect(index));
}

void PageGrid::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        framed_ = framedCell();
        update();
    }
    QWidget::changeEvent(event);
}

const QPixmap& PageGrid::cellImage(const PageCell& cell, bool marked)
{
    const auto look = static_cast<std::size_t>(cell.color ? cell.value : XImage);
    QPixmap& image = cellImages_[marked ? LookCount + look : look];
    if (!image.isNull())
        return image;
    if (marked) {
        image = cellImage(cell, false).copy();
        QPainter painter(&image);
        paintChangeMark(painter, image.rect(), toQColor(frameColorFor(cell.back)));
        return image;
    }
    image = QPixmap(CellSize, CellSize);
    image.fill(toQColor(cell.back));
    QPainter painter(&image);
    painter.setFont(cellFont_);
    painter.setPen(toQColor(cell.fore));
    painter.drawText(QRect(0, 0, CellSize, CellSize), Qt::AlignCenter, cell.caption);
    return image;
}

void PageGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    // The line below the grid, beside the taller scroll bar, is the window's own face.
    const QRect belowGrid(0, GridHeight, ScrollBarLeft, ScrollBarHeight - GridHeight);
    if (dirty.intersects(belowGrid))
        painter.fillRect(belowGrid, palette().color(QPalette::Window));
    refresh();
    if (dirty.intersects(offsetColumnRect()))
        offsetColumn_.paint(painter, offsetColumnRect());
    if (!hasPage_) {
        // Before the first page every cell is black and shows nothing.
        painter.fillRect(GridLeft, 0, GridWidth, GridHeight, Qt::black);
        return;
    }
    for (int k = 0; k < CellCount; ++k) {
        const QRect r = cellRect(k);
        if (!dirty.intersects(r))
            continue;
        const auto cell = static_cast<std::size_t>(k);
        painter.drawPixmap(r.topLeft(), cellImage(view_.cells[cell], marked_[cell]));
    }
    if (framed_ >= 0)
        paintSelectionFrame(painter, cellRect(framed_), frameColorFor(view_.cells[static_cast<std::size_t>(framed_)].back));
}

void PageGrid::selectCell(int index)
{
    selectOffset(static_cast<std::int32_t>(std::int64_t{viewStart_} + index));
}

void PageGrid::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    pressedCell_ = cellAt(event->position().toPoint());
    lastPressedCell_ = pressedCell_;
    if (pressedCell_ >= 0)
        setFocus(Qt::MouseFocusReason);
}

void PageGrid::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const int pressed = pressedCell_;
    pressedCell_ = -1;
    if (pressed >= 0 && cellAt(event->position().toPoint()) == pressed)
        selectCell(pressed);
}

void PageGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // Qt reports a quick second press on a neighbouring cell as a double-click
    // there. That is a first click on this cell: a double-click on it would edit
    // the cell selected by the click before, not this one.
    const int cell = cellAt(event->position().toPoint());
    if (cell < 0 || cell != lastPressedCell_) {
        mousePressEvent(event);
        return;
    }
    pressedCell_ = -1;  // the release that follows is no second click
    event->accept();
    emit cellActivated(cell);
}

void PageGrid::keyPressEvent(QKeyEvent* event)
{
    if (!moveByKey(*event))
        QWidget::keyPressEvent(event);
}

// A move of the selection from the keyboard, as a click on the cell it lands on
// would; Enter and F2 act as a double-click on the selected cell while it is shown.
bool PageGrid::moveByKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    // Ctrl only with Home and End: the other Ctrl keys are the menus' shortcuts.
    const bool ctrl = modifiers == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End);
    if (modifiers != Qt::NoModifier && !ctrl)
        return false;
    const std::int32_t selected = selection_.offset();
    std::optional<GridMove> move;
    switch (key) {
    case Qt::Key_Left: move = GridMove::Left; break;
    case Qt::Key_Right: move = GridMove::Right; break;
    case Qt::Key_Up: move = GridMove::Up; break;
    case Qt::Key_Down: move = GridMove::Down; break;
    case Qt::Key_Home: move = ctrl ? GridMove::FileStart : GridMove::RowStart; break;
    case Qt::Key_End: move = ctrl ? GridMove::FileEnd : GridMove::RowEnd; break;
    case Qt::Key_PageUp: move = GridMove::PageBack; break;
    case Qt::Key_PageDown: move = GridMove::PageOn; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        if (const int k = framedCell(); k >= 0)
            emit cellActivated(k);
        return true;
    default: return false;
    }
    if (const std::optional<std::int32_t> to = moveSelection(*move, selected, viewStart_, document_.size())) {
        showAndSelect(*to, PageStart::PageOfOffset);
    }
    return true;
}

// The wheel over the page pages as it does over the scroll bar: the bar takes it.
void PageGrid::wheelEvent(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    const bool overPage = cellAt(at) >= 0 || offsetColumnRect().contains(at);
    if (!overPage || !pageScrollBar_->isEnabled()) {
        event->ignore();
        return;
    }
    QCoreApplication::sendEvent(pageScrollBar_, event);
    event->accept();
}
