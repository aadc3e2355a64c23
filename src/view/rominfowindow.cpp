#include "rominfowindow.h"

#include "ines.h"
#include "romdocument.h"
#include "selection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool isCopyKey(const QEvent* event)
{
    return static_cast<const QKeyEvent*>(event)->matches(QKeySequence::Copy);
}

}  // namespace

RomInfoWindow::RomInfoWindow(const RomDocument& document, const Selection& selection, QWidget* parent)
    : ToolWindow(parent), document_(document), selection_(selection)
{
    setWindowTitle(QStringLiteral("ROM Information"));

    linesLabel_ = new QLabel(this);
    linesLabel_->setTextFormat(Qt::PlainText);
    // Not selectable: a selection would take Ctrl+C for itself and copy only a part.
    linesLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
    linesLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    copyButton_ = new QPushButton(QStringLiteral("&Copy"), this);
    connect(copyButton_, &QPushButton::clicked, this, &RomInfoWindow::copy);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copyButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(linesLabel_, 1);
    layout->addLayout(buttons);

    // The header and the length make every line but the last; the selection makes that one.
    connect(&document_, &RomDocument::headerChanged, this, &RomInfoWindow::showLines);
    connect(&document_, &RomDocument::lengthChanged, this, &RomInfoWindow::showLines);
    connect(&document_, &RomDocument::opened, this, &RomInfoWindow::showLines);
    connect(&selection_, &Selection::changed, this, &RomInfoWindow::showLines);
    showLines();
}

// The document and the selection outlive the window.
RomInfoWindow::~RomInfoWindow()
{
    disconnect(&document_, nullptr, this, nullptr);
    disconnect(&selection_, nullptr, this, nullptr);
}

void RomInfoWindow::showLines()
{
    lines_ = romInformationLines(document_.header(), document_.size(), selection_.offset());
    linesLabel_->setText(lines_.join(QLatin1Char('\n')));
}

void RomInfoWindow::copy()
{
    QGuiApplication::clipboard()->setText(lines_.join(QLatin1Char('\n')));
}

bool RomInfoWindow::claimsKey(const QKeyEvent& key, const QWidget*) const
{
    return isCopyKey(&key);
}

void RomInfoWindow::keyPressEvent(QKeyEvent* event)
{
    if (isCopyKey(event)) {
        copy();
        return;
    }
    ToolWindow::keyPressEvent(event);
}
