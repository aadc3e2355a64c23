#include "colorpickerdialog.h"

#include "colorcell.h"
#include "fonts.h"
#include "hextext.h"
#include "pagemodel.h"
#include "palette.h"
#include "selectionframe.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int SwatchSize = 16;
constexpr int SwatchLeft = 80;
constexpr int SwatchTop = 8;

}  // namespace

ColorPickerDialog::ColorPickerDialog(const Palette& colors, QWidget* owner)
    : QDialog(owner, FixedDialogFlags), colors_(colors)
{
    setWindowTitle(QStringLiteral("Palette Editor"));
    setFixedSize(347, 107);
    setModal(true);
    setFont(dialogFont());

    preview_ = new QFrame(this);
    preview_->setGeometry(8, 8, 64, 64);
    preview_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    preview_->setFocusPolicy(Qt::TabFocus);

    previewValue_ = new QLabel(QStringLiteral("00"), preview_);
    previewValue_->setFont(courierFont(8.25));
    previewValue_->setAttribute(Qt::WA_TranslucentBackground);
    previewValue_->move(preview_->contentsRect().left() + 45, preview_->contentsRect().top());

    okButton_ = new QPushButton(QStringLiteral("&Ok"), this);
    okButton_->setGeometry(288, 80, 49, 17);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &ColorPickerDialog::chooseAndClose);

    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelButton_->setGeometry(232, 80, 49, 17);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    showValue(0x00, QStringLiteral("00"), White, Black);
    createSwatches();
    marker_ = new SelectionFrame(this);
    showMarker(0);

    QWidget* previous = preview_;
    for (int n = 0; n < 16; ++n) {
        setTabOrder(previous, swatch(n));
        previous = swatch(n);
    }
    setTabOrder(previous, okButton_);
    setTabOrder(okButton_, cancelButton_);

    // The keys reach the picker wherever its focus is; buttons would take the arrows.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        if (child->focusPolicy() != Qt::NoFocus)
            child->installEventFilter(this);
}

void ColorPickerDialog::createSwatches()
{
    // Swatch n stands for colour number n: rows of 16, 0x00-0x0F on top.
    for (int n = 0; n < SwatchCount; ++n) {
        auto* swatch = new ColorCell(this);
        swatch->setGeometry(SwatchLeft + SwatchSize * (n % 16), SwatchTop + SwatchSize * (n / 16), SwatchSize,
                            SwatchSize);
        swatch->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        swatch->setFocusPolicy(n < 16 ? Qt::TabFocus : Qt::NoFocus);
        connect(swatch, &ColorCell::clicked, this, [this, n] { chooseSwatch(n); });
        swatches_[static_cast<std::size_t>(n)] = swatch;
    }
    colorSwatches();
    connect(&colors_, &Palette::changed, this, [this] {
        colorSwatches();
        showMarker(marked_);
        // The preview shows its colour number in the new colours too; an "X" cell's look has none.
        // Its translucent label is marked first: marked after the frame, it would paint the frame twice.
        if (value_ && *value_ < SwatchCount) {
            previewValue_->update();
            setBackColor(*preview_, colors_[*value_]);
        }
    });
}

void ColorPickerDialog::colorSwatches()
{
    for (int n = 0; n < SwatchCount; ++n)
        swatch(n)->setBackColor(colors_[static_cast<std::size_t>(n)]);
}

void ColorPickerDialog::showValue(std::optional<std::uint8_t> value, const QString& caption, std::uint32_t fore,
                       std::uint32_t back)
{
    value_ = value;
    QPalette p = previewValue_->palette();
    p.setColor(QPalette::WindowText, toQColor(fore));
    previewValue_->setPalette(p);
    previewValue_->setText(caption);
    previewValue_->adjustSize();
    setBackColor(*preview_, back);
    okButton_->setEnabled(canStore());
}

// OK chooses only a value the user can see as two hex digits, and only for a
// byte of the buffer: an "X" from an opened cell is no value, and a selection
// past the end of the file is no place to write.
bool ColorPickerDialog::canStore() const
{
    return value_.has_value() && mayStore_;
}

void ColorPickerDialog::showMarker(int n)
{
    marked_ = n;
    marker_->showOver(*swatch(n), frameColorFor(colors_[static_cast<std::size_t>(n)]));
}

void ColorPickerDialog::openFor(const PageCell& cell, bool mayStore)
{
    mayStore_ = mayStore;
    std::optional<std::uint8_t> value;
    if (cell.color)
        value = cell.value;
    showValue(value, cell.caption, cell.fore, cell.back);
    showMarker(value && *value < SwatchCount ? *value : 0);
    typedDigit_.reset();
}

void ColorPickerDialog::chooseSwatch(int n)
{
    showValue(static_cast<std::uint8_t>(n), byteCaption(static_cast<std::uint8_t>(n)), textColorFor(n),
              colors_[static_cast<std::size_t>(n)]);
    showMarker(n);
}

bool ColorPickerDialog::handleKey(const QKeyEvent& event)
{
    // Shift for an upper-case digit; Ctrl and Alt belong to shortcuts and access keys.
    if ((event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) != Qt::NoModifier)
        return false;
    int step = 0;
    switch (event.key()) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: step = -16; break;
    case Qt::Key_Down: step = 16; break;
    default: break;
    }
    if (step != 0) {
        typedDigit_.reset();
        const int to = marked_ + step;
        if (to >= 0 && to < SwatchCount)
            chooseSwatch(to);
        return true;
    }
    const std::optional<std::uint32_t> digit = event.text().size() == 1 ? parseHexDigits(event.text()) : std::nullopt;
    if (!digit)
        return false;  // nor does anything else typed change the digit waiting for its pair
    if (!typedDigit_) {
        typedDigit_ = static_cast<int>(*digit);
        return true;
    }
    const int n = *typedDigit_ * 16 + static_cast<int>(*digit);
    typedDigit_.reset();
    if (n < SwatchCount)
        chooseSwatch(n);
    return true;
}

bool ColorPickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && handleKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void ColorPickerDialog::chooseAndClose()
{
    if (!canStore())
        return;
    emit colorChosen(*value_);
    accept();
}
