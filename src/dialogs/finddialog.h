#pragma once

#include "findboxes.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class UserPrompts;

// Asks for four bytes in a row to find ("??" for any byte), from the beginning
// of the file or from just after the selection, and hands them on with
// findRequested(). Created once, then only hidden, so it keeps its entries.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    // Owned by and centred on owner; prompts tells of entries that are no bytes.
    FindDialog(UserPrompts& prompts, QWidget* owner);

    QLineEdit* byteEdit(int k) const { return byteEdits_[static_cast<std::size_t>(k)]; }
    QRadioButton* startButton(int k) const { return startButtons_[static_cast<std::size_t>(k)]; }
    QPushButton* findButton() const { return findButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

signals:
    // fromSelection: "Actual Position", the search starts one byte after the selection.
    void findRequested(const BytePattern& pattern, bool fromSelection);

protected:
    // Every opening starts in the first box with its text selected, so the
    // next four values typed go where they belong.
    void showEvent(QShowEvent* event) override;

private:
    void upperCaseEntry(int k);
    void find();

    UserPrompts& prompts_;
    std::array<QLabel*, 4> byteLabels_{};
    std::array<QLineEdit*, 4> byteEdits_{};
    std::array<QRadioButton*, 2> startButtons_{};
    QPushButton* findButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
