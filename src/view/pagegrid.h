#pragma once

#include "pagemodel.h"
#include "widgets.h"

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
// cells with the selection framed, and the page scroll bar. It draws the page
// it last built and maps clicks and keys to cells by position; the selection
// itself lives in a Selection shared with every other view.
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

    // Draws the page that begins at start: the cells and the offset column, nothing else.
    void showPage(std::int32_t start);
    // Draws the 160-byte page the scroll bar stands on.
    void showScrollPage();
    // The one way the view moves to an offset; the scroll bar follows, one draw.
    void showOffset(std::int32_t offset, PageStart start);
    // Selects offset as a click on its cell would.
    void selectOffset(std::int32_t offset);
    // Both: moves the view to offset, then selects it (a find hit, a step of the history, a key).
    void showAndSelect(std::int32_t offset, PageStart start);
    // The scroll bar's range follows the document's length; the value goes to 0.
    void resetPages();

    std::int32_t viewStart() const { return viewStart_; }
    // What the page last drawn shows; all cells black and captionless before the first.
    const PageView& pageView() const { return view_; }
    bool hasPage() const { return hasPage_; }
    // Which cells of that page carry the mark of a changed byte.
    const std::bitset<PageCellCount>& markedCells() const { return marked_; }
    const OffsetColumn& offsetColumn() const { return offsetColumn_; }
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
    // A page was drawn, beginning at start.
    void pageShown(std::int32_t start);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool moveByKey(const QKeyEvent& event);
    void selectCell(int index);
    void setScrollValueQuietly(int value);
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
    OffsetColumn offsetColumn_;
    PageView view_;
    std::bitset<PageCellCount> marked_;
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
