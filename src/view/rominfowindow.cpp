#include "rominfowindow.h"

#include "documentsession.h"
#include "ines.h"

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

RomInfoWindow::RomInfoWindow(const DocumentSession& session, QWidget* parent)
    : ToolWindow(parent), session_(session), document_(session.document()), selection_(session.selection())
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
    connect(&session_, &DocumentSession::opened, this, &RomInfoWindow::showLines);
    connect(&selection_, &Selection::changed, this, &RomInfoWindow::showLines);
    showLines();
}

// The session outlives the window.
RomInfoWindow::~RomInfoWindow()
{
    disconnect(&session_, nullptr, this, nullptr);
    disconnect(&document_, nullptr, this, nullptr);
    disconnect(&selection_, nullptr, this, nullptr);
}

void RomInfoWindow::showLines()
{
    lines_ = romInformationLines(document_.header(), document_.size(), selection_.offset());
    linesLabel_->setText(lines_.join(QLatin1Char('\n')));
    fitToLines();
}

// The window grows with longer lines by itself; it shrinks back only when told.
// A size the user gave it stays (still grown where the lines need more).
void RomInfoWindow::fitToLines()
{
    if (!isVisible() || (fitted_.isValid() && size() != fitted_))
        return;
    // The minimum size of the old lines would hold the window at their size.
    layout()->activate();
    resize(sizeHint());
    fitted_ = size();
}

void RomInfoWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The lines may have changed while it was hidden.
    fitToLines();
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
