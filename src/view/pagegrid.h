#pragma once

#include "offsetcolumn.h"
#include "pagemodel.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>

class DocumentSession;
class Palette;
class QScrollBar;
class RomDocument;
class Selection;

// One page of the document: the offset column, the 16 x 10 grid of colour
// cells with the selection framed, and the page scroll bar. It follows the
// session itself: a change of the bytes it shows, the length, the header, the
// baseline or the palette marks the page stale, and the page is built again
// once, for the next paint (or the next look at what it shows). Commands only
// say where the view goes. Clicks and keys are mapped to cells by position;
// the selection itself lives in the session, shared with every other view.
class PageGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int CellCount = PageColumns * PageRows;

    // Where a move puts the first cell of the page.
    enum class PageStart {
        AtOffset,     // the page begins at the offset itself (go-to, find)
        PageOfOffset  // the page shown stays when it holds the offset, else its 160-byte page
    };

    PageGrid(DocumentSession& session, std::function<GridOptions()> options, QWidget* parent = nullptr);
    ~PageGrid() override;

    // The view goes to the page that begins at start: the cells and the offset
    // column, nothing else. None of these moves draws: the grid paints once, at its next paint event.
    void showPage(std::int32_t start);
    // The 160-byte page the scroll bar stands on, built again (an option's command asks for it).
    void showScrollPage();
    // The one way the view moves to an offset; the scroll bar follows.
    void showOffset(std::int32_t offset, PageStart start);
    // Selects offset as a click on its cell would.
    void selectOffset(std::int32_t offset);
    // Both: moves the view to offset, then selects it (a find hit, a step of the history, a key).
    void showAndSelect(std::int32_t offset, PageStart start);

    std::int32_t viewStart() const { return viewStart_; }
    // What the page shows as the bytes are now; all cells black and captionless before the first.
    const PageView& pageView() const;
    bool hasPage() const { return hasPage_; }
    // Which cells of that page carry the mark of a changed byte.
    const std::bitset<PageCellCount>& markedCells() const;
    const OffsetColumn& offsetColumn() const;
    QScrollBar* pageScrollBar() const { return pageScrollBar_; }
    // Cell k's place in the grid's own coordinates; the cell under pos, or -1.
    static QRect cellRect(int k);
    static int cellAt(QPoint pos);
    static QRect offsetColumnRect();

signals:
    // The user selected offset, by a click or a key; selectOffset() says it too.
    void selectionChanged(std::int32_t offset);
    // A double-click on cell index, or Enter or F2 on the selected cell.
    void cellActivated(int index);
    // A page was built afresh for the screen, beginning at start: once for every paint that needs one.
    void pageShown(std::int32_t start) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // An open: the scroll bar's range follows the new length; the value goes to 0.
    void resetPages();
    bool moveByKey(const QKeyEvent& event);
    void selectCell(int index);
    void setScrollValueQuietly(int value);
    // The page shown must be built again before it is painted: the whole page is repainted.
    void markStale();
    // Builds the page when it is stale.
    void refresh() const;
    void followBytes(std::int32_t first, std::int32_t end);
    void followPalette();
    // The cell the selection frame stands on, or -1 when it is not on the page shown.
    int framedCell() const;
    void updateCell(int index);
    const QPixmap& cellImage(const PageCell& cell, bool marked);

    DocumentSession& session_;
    const RomDocument& document_;
    Selection& selection_;
    const Palette& palette_;
    std::function<GridOptions()> options_;

    QScrollBar* pageScrollBar_ = nullptr;
    // Built from the bytes on demand; stale_ says they changed since.
    mutable OffsetColumn offsetColumn_;
    mutable PageView view_;
    mutable std::bitset<PageCellCount> marked_;
    mutable bool stale_ = false;
    bool hasPage_ = false;
    std::int32_t viewStart_ = 0;
    int framed_ = -1;
    // The cell of the last left press, for clicks and double-clicks.
    int pressedCell_ = -1;
    int lastPressedCell_ = -1;
    // Every cell of one look is the same picture: colour numbers 0..63, then "X";
    // then the same looks with the mark of a changed byte.
    static constexpr std::size_t LookCount = 65;
    std::array<QPixmap, 2 * LookCount> cellImages_;
    QFont cellFont_;
};
