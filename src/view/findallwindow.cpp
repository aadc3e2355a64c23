/*
 * Runs the searches of the tool window and shows their hits in one table. A typed pattern, a
 * clipboard palette or a dump handed in by a caller ends in a fill of model_, after which
 * showCount sets the count line, sizes the columns and moves the focus to the first hit. The model
 * has to be filled first, because showCount reads its rows and columns. Enter or a double-click on
 * a row goes through activateRow to the main view. The offsets date from the search, so they are
 * checked against the present document before use.
 */
#include "findallwindow.h"

#include "prompts.h"
#include "romdocument.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {

// The keypad's Enter carries KeypadModifier, so that flag is masked out before the test. Any other
// modifier remains and gives false: Ctrl+Enter and Shift+Enter do not count.
bool isEnter(const QKeyEvent& event)
{
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The list takes Enter and Ctrl+C itself; the window claims them, with Ctrl+A,
// before the main window's commands could.
class HitView : public QTableView {
public:
    using QTableView::QTableView;

    // Both functions must be set before a key reaches the view: keyPressEvent calls them
    // unchecked, and calling an empty std::function throws.
    std::function<void(int)> activateRow;
    std::function<void()> copyRows;

    // Ctrl+A is owned here but has no branch in keyPressEvent: the base class does the selecting.
    static bool ownsKey(const QKeyEvent& event)
    {
        return event.matches(QKeySequence::Copy) || event.matches(QKeySequence::SelectAll) || isEnter(event);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Taken before the base class sees it, which would copy only the current cell instead of
        // the selected rows.
        if (event->matches(QKeySequence::Copy)) {
            copyRows();
            event->accept();
            return;
        }
        if (isEnter(*event)) {
            if (currentIndex().isValid())
                activateRow(currentIndex().row());
            // Accepted even with no current row, so that Enter in an empty list does not travel on
            // to the parent widgets.
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

}  // namespace

// The widgets are children of the window, which deletes them. The document and the prompts are
// held by reference and must outlive their use here.
FindAllWindow::FindAllWindow(const RomDocument& document, UserPrompts& prompts, QWidget* owner)
    : ToolWindow(owner), document_(document), prompts_(prompts)
{
    setWindowTitle(QStringLiteral("Find All"));

    auto* patternLabel = new QLabel(QStringLiteral("&Pattern:"), this);
    patternEdit_ = new QLineEdit(this);
    patternEdit_->setPlaceholderText(QStringLiteral("0F ?? 27 38"));
    patternLabel->setBuddy(patternEdit_);
    findButton_ = new QPushButton(QStringLiteral("&Find"), this);
    paletteDumpButton_ = new QPushButton(QStringLiteral("Palette &Dump..."), this);
    pastePaletteButton_ = new QPushButton(QStringLiteral("Paste Pa&lette"), this);
    countLabel_ = new QLabel(this);

    // The local pointer keeps the HitView type, which is needed to set the two callbacks; hitView_
    // knows only a QTableView.
    auto* view = new HitView(this);
    hitView_ = view;
    view->setModel(&model_);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    // Tab leaves the list for the next control instead of walking from cell to cell.
    view->setTabKeyNavigation(false);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Fixed row heights and column widths: nothing is measured over the rows.
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setHighlightSections(false);
    view->activateRow = [this](int row) { activateRow(row); };
    view->copyRows = [this] { copySelectedRows(); };

    auto* patternRow = new QHBoxLayout;
    patternRow->addWidget(patternLabel);
    patternRow->addWidget(patternEdit_, 1);
    patternRow->addWidget(findButton_);
    patternRow->addWidget(paletteDumpButton_);
    patternRow->addWidget(pastePaletteButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(patternRow);
    layout->addWidget(countLabel_);
    layout->addWidget(hitView_, 1);
    resize(720, 420);

    connect(patternEdit_, &QLineEdit::returnPressed, this, &FindAllWindow::search);
    connect(findButton_, &QPushButton::clicked, this, &FindAllWindow::search);
    connect(paletteDumpButton_, &QPushButton::clicked, this, &FindAllWindow::paletteDumpRequested);
    connect(pastePaletteButton_, &QPushButton::clicked, this, &FindAllWindow::pastePalette);
    connect(hitView_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { activateRow(index.row()); });
}

void FindAllWindow::presented()
{
    patternEdit_->setFocus(Qt::OtherFocusReason);
    patternEdit_->selectAll();
}

// Only the widget with the focus counts. With the focus on a button the answer is false, and the
// key is left to its usual handling.
bool FindAllWindow::claimsKey(const QKeyEvent& key, const QWidget* focus) const
{
    if (focus == hitView_)
        return HitView::ownsKey(key);
    return focus == patternEdit_ && isEnter(key);
}

void FindAllWindow::search()
{
    const std::optional<BytePattern> pattern = parsePattern(patternEdit_->text());
    // A pattern that does not parse leaves the old list and count in place, and patternSearched is
    // not emitted.
    if (!pattern) {
        prompts_.showMessage(InvalidPatternMessage, QStringLiteral("Error"), UserPrompts::Icon::Error);
        return;
    }
    const std::span<const std::uint8_t> bytes = document_.bytes().span();
    PatternHits found = findAll(bytes, *pattern);
    // Counted before the vector is moved into the model, after which its size can no longer be
    // relied on.
    const std::size_t listed = found.offsets.size();
    model_.setPatternHits(bytes, document_.header(), std::move(found.offsets), pattern->size());
    showCount(hitCountText(listed, found.more));
    // Emitted for a valid pattern even when it has no hits.
    emit patternSearched(*pattern);
}

bool FindAllWindow::showPaletteDump(std::span<const std::uint8_t> dump)
{
    std::optional<PaletteHits> found = findPaletteDump(document_.bytes().span(), dump);
    // No result at all differs from a result without hits: the first returns false and keeps the
    // old list, the second is listed with its count.
    if (!found)
        return false;
    showPaletteHits(std::move(*found));
    return true;
}

// The prefix is joined to the count text as it is, so the caller has to bring its own separator.
void FindAllWindow::showPaletteHits(PaletteHits found, const QString& countPrefix)
{
    const std::size_t listed = found.hits.size();
    model_.setPaletteHits(document_.bytes().span(), document_.header(), std::move(found.hits), found.palettes);
    showCount(countPrefix + paletteHitCountText(listed, found.blocks, found.more));
}

void FindAllWindow::pastePalette()
{
    const std::optional<std::vector<std::uint8_t>> dump = parsePastedPalette(QGuiApplication::clipboard()->text());
    if (!dump) {
        prompts_.showMessage(PastedPaletteMessage, QStringLiteral("Error"), UserPrompts::Icon::Error);
        return;
    }
    showPaletteDump(*dump);
}

void FindAllWindow::clear()
{
    // The pattern box keeps its text, so the same search can be run on the next file.
    model_.clear();
    countLabel_->clear();
}

void FindAllWindow::showCount(const QString& text)
{
    countLabel_->setText(text);
    QHeaderView& header = *hitView_->horizontalHeader();
    // Widths are counted in digits of the fixed font: with a digit 8 pixels wide, the offset
    // column gets 14 * 8 = 112 pixels.
    const int digit = hitView_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    header.resizeSection(HitListModel::OffsetColumn, 14 * digit);
    // Wide enough for "$E8BD (bank 0F, fixed)".
    header.resizeSection(HitListModel::CpuAddressColumn, 24 * digit);
    if (model_.hasPaletteColumn()) {
        header.resizeSection(HitListModel::BytesColumn, 16 * digit);
        header.resizeSection(HitListModel::PaletteColumn, 26 * digit);
    }
    hitView_->scrollToTop();
    // Enter goes to the first hit; with none, the pattern box keeps the keys.
    if (model_.rowCount() == 0)
        return;
    hitView_->setFocus(Qt::OtherFocusReason);
    // Makes row 0 both current, which Enter needs, and selected, which copying needs.
    hitView_->selectionModel()->setCurrentIndex(model_.index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FindAllWindow::activateRow(int row)
{
    if (row < 0 || row >= model_.rowCount())
        return;
    // A row may lie past the end since the bytes were cut; it has no byte to show.
    const std::int32_t offset = model_.offsetAt(row);
    if (!document_.bytes().contains(offset))
        return;
    requestShowAndSelect(offset, PageGrid::PageStart::AtOffset);
}

QString FindAllWindow::selectedRowsText() const
{
    // The selection is a set of ranges in no promised row order. Ranges 5-6 and 3-5 collect 5, 6,
    // 3, 4, 5; sorted and with the repeat dropped they give 3, 4, 5, 6. The sort must come first,
    // since std::unique only removes neighbours.
    std::vector<int> rows;
    for (const QItemSelectionRange& range : hitView_->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QString text;
    // Widened before the multiplication, so that a long selection does not overflow int.
    text.reserve(static_cast<qsizetype>(rows.size()) * model_.rowTextCapacity());
    for (const int row : rows) {
        model_.appendRowText(text, row);
        text += QLatin1Char('\n');
    }
    return text;
}

void FindAllWindow::copySelectedRows() const
{
    const QString text = selectedRowsText();
    // With nothing selected the clipboard keeps what it holds.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}
