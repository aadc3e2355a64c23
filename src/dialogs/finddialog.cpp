/*
 * Collects four byte entries and a starting point and passes them on as a signal, without
 * searching itself. Each text change runs through upperCaseEntry, which rewrites the box in upper
 * case, and Find parses the four boxes together: a valid set is emitted, a bad one brings up an
 * error prompt. Either way the dialog then closes, and its widgets, and so the entries, stay in
 * place for the next opening.
 */
#include "finddialog.h"

#include "fonts.h"
#include "prompts.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

FindDialog::FindDialog(UserPrompts& prompts, QWidget* owner) : QDialog(owner, FixedDialogFlags), prompts_(prompts)
{
    setWindowTitle(QStringLiteral("Find Palette (in hex)"));
    setFixedSize(209, 102);
    setModal(true);
    setFont(dialogFont());

    for (int k = 0; k < 4; ++k) {
        // Two columns by two rows: for k = 2 the label stands at 8, 32 and its edit box at x = 64.
        const int left = k % 2 == 0 ? 8 : 112;
        const int top = k < 2 ? 8 : 32;
        byteLabels_[k] = new QLabel(QStringLiteral("Color #%1").arg(k + 1), this);
        byteLabels_[k]->move(left, top);
        byteLabels_[k]->adjustSize();
        byteEdits_[k] = new QLineEdit(this);
        byteEdits_[k]->setGeometry(left + 56, top, 33, 19);
        connect(byteEdits_[k], &QLineEdit::textChanged, this, [this, k] { upperCaseEntry(k); });
    }

    auto* group = new QButtonGroup(this);
    const char* const captions[2] = {"Beginning of file", "Actual Position"};
    for (int k = 0; k < 2; ++k) {
        startButtons_[k] = new QRadioButton(QString::fromLatin1(captions[k]), this);
        startButtons_[k]->move(8, 64 + 16 * k);
        // At least 97 wide, and wider where the font needs it, so the caption is not cut off.
        startButtons_[k]->resize(qMax(97, startButtons_[k]->sizeHint().width()), 13);
        group->addButton(startButtons_[k], k);
    }
    startButtons_[0]->setChecked(true);

    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelButton_->setGeometry(112, 72, 41, 21);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    findButton_ = new QPushButton(QStringLiteral("&Find"), this);
    findButton_->setGeometry(160, 72, 41, 21);
    findButton_->setDefault(true);
    connect(findButton_, &QPushButton::clicked, this, &FindDialog::find);

    QWidget* const order[] = {byteEdits_[0], byteEdits_[1], byteEdits_[2], byteEdits_[3],
                              findButton_,     cancelButton_,   startButtons_[0],  startButtons_[1]};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void FindDialog::upperCaseEntry(int k)
{
    QLineEdit& box = *byteEdit(k);
    const QString upper = box.text().toUpper();
    if (upper == box.text())
        return;  // setText below comes back here once, with nothing left to do
    // The caret goes after the upper case of what stood before it, which is
    // longer where a letter's upper case is ("ß" becomes "SS").
    const int cursor = static_cast<int>(box.text().left(box.cursorPosition()).toUpper().size());
    // setText puts the caret at the end, so the position is worked out before it and restored
    // after: "1a2" with the caret at 2 becomes "1A2", still at 2.
    box.setText(upper);
    box.setCursorPosition(cursor);
}

void FindDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus given for this reason selects nothing in a QLineEdit, unlike tabbing into it, hence
    // the selectAll.
    byteEdits_[0]->setFocus(Qt::OtherFocusReason);
    byteEdits_[0]->selectAll();
}

void FindDialog::find()
{
    const std::array<QString, 4> boxes{byteEdits_[0]->text(), byteEdits_[1]->text(), byteEdits_[2]->text(),
                                       byteEdits_[3]->text()};
    if (const std::optional<BytePattern> pattern = parseFindBoxes(boxes))
        emit findRequested(*pattern, startButtons_[1]->isChecked());
    else
        prompts_.showMessage(InvalidPatternMessage, QStringLiteral("Error"), UserPrompts::Icon::Error);
    accept();
}
