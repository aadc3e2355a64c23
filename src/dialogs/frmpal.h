#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>

class ClickLabel;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class EditorHost;
class SelectionFrame;

// The colour picker: 64 swatches, a preview with the value that OK stores at
// the selected offset, OK and Cancel. Created once, then only hidden.
class frmPal : public QDialog {
    Q_OBJECT
public:
    static constexpr int SwatchCount = 64;

    // Owned by and centred on owner; stores into the document of host.
    frmPal(EditorHost& host, QWidget* owner);

    // Takes the double-clicked cell's caption and colours as the value to store.
    void openFor(const ClickLabel& cell);

    QFrame* picColor() const { return picColor_; }
    QLabel* lblHx() const { return lblHx_; }
    ClickLabel* picNESColor(int n) const { return picNESColor_[static_cast<std::size_t>(n)]; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

private:
    void setup();
    void showValue(std::optional<std::uint8_t> value, const QString& caption, std::uint32_t fore, std::uint32_t back);
    bool canStore() const;
    void showMarker(int n);

    // Arrows move the marker and choose its swatch; two hex digits choose that colour number.
    bool frmPal_KeyDown(const QKeyEvent& event);
    bool eventFilter(QObject* watched, QEvent* event) override;

    void picNESColor_Click(int n);
    void cmdOk_Click();
    void cmdCancel_Click();

    EditorHost& host_;
    // The value OK stores: nothing while the preview shows an "X" cell's marker.
    std::optional<std::uint8_t> value_;
    // The swatch the arrow keys move from, and the first of two typed hex digits.
    int marked_ = 0;
    std::optional<int> typedDigit_;
    SelectionFrame* marker_ = nullptr;
    QFrame* picColor_ = nullptr;
    QLabel* lblHx_ = nullptr;
    std::array<ClickLabel*, SwatchCount> picNESColor_{};
    QPushButton* cmdOk_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};
