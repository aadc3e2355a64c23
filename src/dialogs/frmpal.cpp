#include "frmpal.h"

#include "editorhost.h"
#include "hextext.h"
#include "romdocument.h"
#include "widgets.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int SwatchSize = 16;
constexpr int SwatchLeft = 80;
constexpr int SwatchTop = 8;

}  // namespace

frmPal::frmPal(EditorHost& host, QWidget* owner) : QDialog(owner, FixedDialogFlags), host_(host)
{
    setWindowTitle(QStringLiteral("Palette Editor"));
    setFixedSize(347, 107);
    setModal(true);
    setFont(dialogFont());

    picColor_ = new QFrame(this);
    picColor_->setGeometry(8, 8, 64, 64);
    picColor_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picColor_->setFocusPolicy(Qt::TabFocus);

    lblHx_ = new QLabel(QStringLiteral("00"), picColor_);
    lblHx_->setFont(courierFont(8.25));
    lblHx_->setAttribute(Qt::WA_TranslucentBackground);
    lblHx_->move(picColor_->contentsRect().left() + 45, picColor_->contentsRect().top());

    cmdOk_ = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk_->setGeometry(288, 80, 49, 17);
    cmdOk_->setDefault(true);
    connect(cmdOk_, &QPushButton::clicked, this, &frmPal::cmdOk_Click);

    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel_->setGeometry(232, 80, 49, 17);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmPal::cmdCancel_Click);

    showValue(0x00, QStringLiteral("00"), White, Black);
    setup();
    marker_ = new SelectionFrame(this);
    showMarker(0);

    QWidget* previous = picColor_;
    for (int n = 0; n < 16; ++n) {
        setTabOrder(previous, picNESColor(n));
        previous = picNESColor(n);
    }
    setTabOrder(previous, cmdOk_);
    setTabOrder(cmdOk_, cmdCancel_);

    // The keys reach the picker wherever its focus is; buttons would take the arrows.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        if (child->focusPolicy() != Qt::NoFocus)
            child->installEventFilter(this);
}

void frmPal::setup()
{
    // Swatch n stands for colour number n: rows of 16, 0x00-0x0F on top.
    const ColorTable& colors = host_.colors();
    for (int n = 0; n < SwatchCount; ++n) {
        auto* swatch = new ClickLabel(this);
        swatch->setGeometry(SwatchLeft + SwatchSize * (n % 16), SwatchTop + SwatchSize * (n / 16), SwatchSize,
                            SwatchSize);
        swatch->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        swatch->setFocusPolicy(n < 16 ? Qt::TabFocus : Qt::NoFocus);
        swatch->setBackColor(colors[static_cast<std::size_t>(n)]);
        connect(swatch, &ClickLabel::clicked, this, [this, n] { picNESColor_Click(n); });
        picNESColor_[static_cast<std::size_t>(n)] = swatch;
    }
}

void frmPal::showValue(std::optional<std::uint8_t> value, const QString& caption, std::uint32_t fore,
                       std::uint32_t back)
{
    value_ = value;
    QPalette p = lblHx_->palette();
    p.setColor(QPalette::WindowText, toQColor(fore));
    lblHx_->setPalette(p);
    lblHx_->setText(caption);
    lblHx_->adjustSize();
    setBackColor(*picColor_, back);
    cmdOk_->setEnabled(canStore());
}

// OK stores only a value the user can see as two hex digits, and only inside the
// buffer: an "X" from an opened cell is no value, and a selection past the end
// of the file is no place to write.
bool frmPal::canStore() const
{
    const auto offset = host_.selectedOffset();
    return value_.has_value() && offset && host_.document().bytes().contains(*offset);
}

void frmPal::showMarker(int n)
{
    marked_ = n;
    marker_->showOver(*picNESColor(n), frameColorFor(host_.colors()[static_cast<std::size_t>(n)]));
}

void frmPal::openFor(const ClickLabel& cell)
{
    // A colour cell's caption is its two hex digits; an "X" cell holds no value to store.
    const std::optional<std::uint32_t> shown = parseHexDigits(cell.text());
    std::optional<std::uint8_t> value;
    if (shown && *shown <= 0xFF)
        value = static_cast<std::uint8_t>(*shown);
    showValue(value, cell.text(), cell.foreColor(), cell.backColor());
    showMarker(value && *value < SwatchCount ? *value : 0);
    typedDigit_.reset();
}

void frmPal::picNESColor_Click(int n)
{
    showValue(static_cast<std::uint8_t>(n), padHex(hexText(static_cast<std::uint32_t>(n)), 2), textColorFor(n),
              host_.colors()[static_cast<std::size_t>(n)]);
    showMarker(n);
}

bool frmPal::frmPal_KeyDown(const QKeyEvent& event)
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
            picNESColor_Click(to);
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
        picNESColor_Click(n);
    return true;
}

bool frmPal::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && frmPal_KeyDown(*static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void frmPal::cmdOk_Click()
{
    if (!canStore())
        return;
    host_.document().setByte(*host_.selectedOffset(), *value_);
    renderScrollPage(host_);
    accept();
}

void frmPal::cmdCancel_Click()
{
    reject();
}
