#pragma once

#include "runsearch.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class EditorHost;

// Finds four given bytes in a row, from the beginning of the file or from just
// after the selection. Created once, then only hidden, so it keeps its entries.
class frmFind : public QDialog {
    Q_OBJECT
public:
    // Owned by and centred on owner; searches what host shows.
    frmFind(EditorHost& host, QWidget* owner);

    QLineEdit* txtColor(int k) const { return txtColor_[static_cast<std::size_t>(k)]; }
    QRadioButton* optFind(int k) const { return optFind_[static_cast<std::size_t>(k)]; }
    QPushButton* cmdFind() const { return cmdFind_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

private:
    void txtColor_Change(int k);
    void cmdFind_Click();
    void cmdCancel_Click();

    EditorHost& host_;
    std::array<QLabel*, 4> Label1_{};
    std::array<QLineEdit*, 4> txtColor_{};
    std::array<QRadioButton*, 2> optFind_{};
    QPushButton* cmdFind_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};
