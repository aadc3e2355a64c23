#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>

class ColorCell;
class Palette;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class SelectionFrame;
struct PageCell;

// The colour picker: 64 swatches, a preview with the value that OK chooses,
// OK and Cancel. It only collects the choice: colorChosen() hands it on before
// the picker closes. Created once, then only hidden.
class ColorPickerDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int SwatchCount = 64;

    // Owned by and centred on owner; the swatches show the palette's colours and follow it.
    ColorPickerDialog(const Palette& colors, QWidget* owner);

    // Takes the double-clicked cell's value and look as the value to choose;
    // OK chooses only where mayStore is true (a byte of the buffer).
    void openFor(const PageCell& cell, bool mayStore);

    QFrame* preview() const { return preview_; }
    QLabel* previewValue() const { return previewValue_; }
    ColorCell* swatch(int n) const { return swatches_[static_cast<std::size_t>(n)]; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

signals:
    void colorChosen(std::uint8_t value);

private:
    void createSwatches();
    void colorSwatches();
    void showValue(std::optional<std::uint8_t> value, const QString& caption, std::uint32_t fore, std::uint32_t back);
    bool canStore() const;
    void showMarker(int n);

    // Arrows move the marker and choose its swatch; two hex digits choose that colour number.
    bool handleKey(const QKeyEvent& event);
    bool eventFilter(QObject* watched, QEvent* event) override;

    void chooseSwatch(int n);
    void chooseAndClose();

    const Palette& colors_;
    // The value OK chooses: nothing while the preview shows an "X" cell's marker.
    std::optional<std::uint8_t> value_;
    bool mayStore_ = false;
    // The swatch the arrow keys move from, and the first of two typed hex digits.
    int marked_ = 0;
    std::optional<int> typedDigit_;
    SelectionFrame* marker_ = nullptr;
    QFrame* preview_ = nullptr;
    QLabel* previewValue_ = nullptr;
    std::array<ColorCell*, SwatchCount> swatches_{};
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
