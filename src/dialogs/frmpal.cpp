#include "frmpal.h"

#include "frmmain.h"
#include "hextext.h"
#include "modglobal.h"
#include "widgets.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {

constexpr int SwatchSize = 16;
constexpr int SwatchLeft = 80;
constexpr int SwatchTop = 8;

}  // namespace

frmPal::frmPal(frmMain& owner)
    : QDialog(&owner, FixedDialogFlags),
      main_(owner)
{
    setWindowTitle(QStringLiteral("Palette Editor"));
    setFixedSize(347, 107);
    setModal(true);
    setFont(DialogFont());

    picColor_ = new QFrame(this);
    picColor_->setGeometry(8, 8, 64, 64);
    picColor_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picColor_->setFocusPolicy(Qt::TabFocus);

    lblHx_ = new QLabel(QStringLiteral("00"), picColor_);
    lblHx_->setFont(CourierFont(8.25));
    lblHx_->setAttribute(Qt::WA_TranslucentBackground);
    lblHx_->move(picColor_->contentsRect().left() + 45, picColor_->contentsRect().top());

    cmdOk_ = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk_->setGeometry(288, 80, 49, 17);
    cmdOk_->setDefault(true);
    connect(cmdOk_, &QPushButton::clicked, this, &frmPal::cmdOk_Click);

    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel_->setGeometry(232, 80, 49, 17);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmPal::cmdCancel_Click);

    ShowValue(QStringLiteral("00"), White, Black);
    Setup();

    QWidget* previous = picColor_;
    for (int n = 0; n < 16; ++n) {
        setTabOrder(previous, picNESColor(n));
        previous = picNESColor(n);
    }
    setTabOrder(previous, cmdOk_);
    setTabOrder(cmdOk_, cmdCancel_);
}

void frmPal::Setup()
{
    // Swatch n stands for colour number n: rows of 16, 0x00-0x0F on top.
    const GlobalState& state = main_.State();
    for (int n = 0; n < SwatchCount; ++n) {
        auto* swatch = new ClickLabel(this);
        swatch->setGeometry(SwatchLeft + SwatchSize * (n % 16), SwatchTop + SwatchSize * (n / 16), SwatchSize,
                            SwatchSize);
        swatch->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        swatch->setFocusPolicy(n < 16 ? Qt::TabFocus : Qt::NoFocus);
        swatch->SetBackColor(state.colors[static_cast<std::size_t>(n)]);
        connect(swatch, &ClickLabel::clicked, this, [this, n] { picNESColor_Click(n); });
        picNESColor_[static_cast<std::size_t>(n)] = swatch;
    }
}

void frmPal::ShowValue(const QString& caption, std::uint32_t fore, std::uint32_t back)
{
    QPalette p = lblHx_->palette();
    p.setColor(QPalette::WindowText, ToQColor(fore));
    lblHx_->setPalette(p);
    lblHx_->setText(caption);
    lblHx_->adjustSize();
    SetBackColor(*picColor_, back);
    cmdOk_->setEnabled(CanStore());
}

// OK stores only a value the user can see as two hex digits, and only inside the
// buffer: an "X" from an opened cell is no value, and a selection past the end
// of the file is no place to write.
bool frmPal::CanStore() const
{
    const auto offset = main_.SelectedOffset();
    return ParseHexDigits(lblHx_->text()).has_value() && offset && main_.State().rom.contains(*offset);
}

void frmPal::OpenFor(const ClickLabel& cell)
{
    ShowValue(cell.text(), cell.ForeColor(), cell.BackColor());
}

void frmPal::picNESColor_Click(int n)
{
    ShowValue(PadHex(Hex(static_cast<std::uint32_t>(n)), 2), TextColorFor(n),
              main_.State().colors[static_cast<std::size_t>(n)]);
}

void frmPal::cmdOk_Click()
{
    if (!CanStore())
        return;
    const std::uint32_t offset = *main_.SelectedOffset();
    const std::uint32_t value = *ParseHexDigits(lblHx_->text());
    main_.State().rom.SetByte(offset, static_cast<std::uint8_t>(value));
    main_.RenderPage(main_.vsFile()->value() * PageSize);
    accept();
}

void frmPal::cmdCancel_Click()
{
    reject();
}
