#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class ClickLabel;
class QFrame;
class QLabel;
class QPushButton;
class frmMain;

// The colour picker: 64 swatches, a preview with the value that OK stores at
// the selected offset, OK and Cancel. Created once, then only hidden.
class frmPal : public QDialog {
    Q_OBJECT
public:
    static constexpr int SwatchCount = 64;

    explicit frmPal(frmMain& owner);

    // Takes the double-clicked cell's caption and colours as the value to store.
    void OpenFor(const ClickLabel& cell);

    QFrame* picColor() const { return picColor_; }
    QLabel* lblHx() const { return lblHx_; }
    ClickLabel* picNESColor(int n) const { return picNESColor_[static_cast<std::size_t>(n)]; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

private:
    void Setup();
    void ShowValue(const QString& caption, std::uint32_t fore, std::uint32_t back);
    bool CanStore() const;

    void picNESColor_Click(int n);
    void cmdOk_Click();
    void cmdCancel_Click();

    frmMain& main_;
    QFrame* picColor_ = nullptr;
    QLabel* lblHx_ = nullptr;
    std::array<ClickLabel*, SwatchCount> picNESColor_{};
    QPushButton* cmdOk_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};
