/*
 * Takes four byte entries and runs the search on the host itself. Typing passes through
 * txtColor_Change, which keeps the boxes in upper case; cmdFind_Click parses them into a run,
 * works out the start offset and calls findColorRun, which moves the host's page and selection or
 * reports a miss. The host is held by reference, so it must outlive the dialog's use of it.
 */
#include "frmfind.h"

#include "editorhost.h"
#include "findcolorrun.h"
#include "prompts.h"
#include "widgets.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

frmFind::frmFind(EditorHost& host, QWidget* owner) : QDialog(owner, FixedDialogFlags), host_(host)
{
    setWindowTitle(QStringLiteral("Find Palette (in hex)"));
    setFixedSize(209, 102);
    setModal(true);
    setFont(dialogFont());

    for (int k = 0; k < 4; ++k) {
        const int left = k % 2 == 0 ? 8 : 112;
        const int top = k < 2 ? 8 : 32;
        Label1_[k] = new QLabel(QStringLiteral("Color #%1").arg(k + 1), this);
        Label1_[k]->move(left, top);
        Label1_[k]->adjustSize();
        txtColor_[k] = new QLineEdit(this);
        txtColor_[k]->setGeometry(left + 56, top, 33, 19);
        connect(txtColor_[k], &QLineEdit::textChanged, this, [this, k] { txtColor_Change(k); });
    }

    auto* group = new QButtonGroup(this);
    const char* const captions[2] = {"Beginning of file", "Actual Position"};
    for (int k = 0; k < 2; ++k) {
        optFind_[k] = new QRadioButton(QString::fromLatin1(captions[k]), this);
        optFind_[k]->move(8, 64 + 16 * k);
        optFind_[k]->resize(qMax(97, optFind_[k]->sizeHint().width()), 13);
        group->addButton(optFind_[k], k);
    }
    // Set only at construction, so a later choice of the other button lasts from one opening to
    // the next.
    optFind_[0]->setChecked(true);

    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel_->setGeometry(112, 72, 41, 21);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmFind::cmdCancel_Click);

    cmdFind_ = new QPushButton(QStringLiteral("&Find"), this);
    cmdFind_->setGeometry(160, 72, 41, 21);
    cmdFind_->setDefault(true);
    connect(cmdFind_, &QPushButton::clicked, this, &frmFind::cmdFind_Click);

    // The order follows use, not creation: Find comes right after the fourth box, ahead of Cancel
    // and the start buttons.
    QWidget* const order[] = {txtColor_[0], txtColor_[1], txtColor_[2], txtColor_[3],
                              cmdFind_,     cmdCancel_,   optFind_[0],  optFind_[1]};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void frmFind::txtColor_Change(int k)
{
    QLineEdit& box = *txtColor(k);
    const QString upper = box.text().toUpper();
    if (upper == box.text())
        return;  // setText below comes back here once, with nothing left to do
    // The caret goes after the upper case of what stood before it, which is
    // longer where a letter's upper case is ("ß" becomes "SS").
    const int cursor = static_cast<int>(box.text().left(box.cursorPosition()).toUpper().size());
    box.setText(upper);
    box.setCursorPosition(cursor);
}

void frmFind::cmdFind_Click()
{
    ColorRun run{};
    bool valid = true;
    // Stops at the first box that does not parse. The 0 stored for it is never searched for, since
    // the run is used only when all four are valid.
    for (std::size_t k = 0; k < run.size() && valid; ++k) {
        const auto value = parseFindByte(txtColor_[k]->text());
        valid = value.has_value();
        run[k] = value.value_or(0);
    }
    if (!valid) {
        host_.prompts().showMessage(QStringLiteral("Invalid search criteria."), QStringLiteral("Error"),
                                    UserPrompts::Icon::Error);
    } else {
        // "Actual Position" starts one byte after the selection, so repeating a
        // search walks on to the next hit. Held in 64 bits: 0xFFFFFFFF + 1 is a miss, not 0.
        std::int64_t start = 0;
        // With offset 0x10 selected the search starts at 17; without a readable selection it
        // starts at 4294967296, beyond every 32-bit offset.
        if (optFind_[1]->isChecked())
            start = std::int64_t{host_.selectedOffset().value_or(0xFFFFFFFFu)} + 1;
        findColorRun(host_, start, run);
    }
    // Accepted means only that Find was pressed: bad entries and a miss close the dialog too.
    accept();
}

void frmFind::cmdCancel_Click()
{
    reject();
}
