#include "qtprompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProxyStyle>
#include <QPushButton>

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const
{
    if (info.isRoot())
        return icon(Drive);
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const
{
    if (info.isRoot())
        return QStringLiteral("Drive");
    if (info.isDir())
        return QStringLiteral("Folder");
    if (!info.isFile())
        return info.isSymLink() ? QStringLiteral("Shortcut") : QStringLiteral("Unknown");
    // The file name's globs only: nothing is opened.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(info.fileName());
    if (types.isEmpty() || types.constFirst().comment().isEmpty())
        return QStringLiteral("File");
    return types.constFirst().comment();
}

void prepareFileDialog(QFileDialog& dialog)
{
    // One provider serves every dialog. It is never freed: a dialog's model may
    // still ask it while it is torn down, and at exit its icons would outlive
    // the application.
    static NameOnlyIconProvider* const provider = new NameOnlyIconProvider;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(provider);
}

void QtPrompts::showMessage(const QString& text, const QString& title, Icon icon)
{
    QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Information, title, text,
                    QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

namespace {

// Lays a button box out in the one order every question of the program is
// written in, whatever the desktop's own: the Yes or Accept button first,
// then Destructive, No and Reject, left to right (GNOME and macOS put Accept last).
class FixedButtonOrderStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::WinLayout;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

QMessageBox::ButtonRole roleOf(UserPrompts::Button::Role role)
{
    switch (role) {
    case UserPrompts::Button::Role::Accept:
        return QMessageBox::AcceptRole;
    case UserPrompts::Button::Role::Destructive:
        return QMessageBox::DestructiveRole;
    case UserPrompts::Button::Role::Reject:
        return QMessageBox::RejectRole;
    case UserPrompts::Button::Role::Yes:
        return QMessageBox::YesRole;
    case UserPrompts::Button::Role::No:
        return QMessageBox::NoRole;
    }
    return QMessageBox::AcceptRole;
}

}  // namespace

int QtPrompts::ask(const QString& text, const QString& title, Icon icon, const QList<Button>& buttons,
                   int defaultButton, int escapeButton)
{
    QMessageBox box(icon == Icon::Error     ? QMessageBox::Critical
                    : icon == Icon::Warning ? QMessageBox::Warning
                                            : QMessageBox::Information,
                    title, text, QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText);
    // One style for every box, never freed: a box's widgets may ask it while they are torn down.
    static FixedButtonOrderStyle* const order = new FixedButtonOrderStyle(QApplication::style()->name());
    if (auto* row = box.findChild<QDialogButtonBox*>())
        row->setStyle(order);
    QList<QPushButton*> made;
    for (const Button& button : buttons)
        made << box.addButton(button.caption, roleOf(button.role));
    if (defaultButton >= 0 && defaultButton < made.size())
        box.setDefaultButton(made[defaultButton]);
    if (escapeButton >= 0 && escapeButton < made.size())
        box.setEscapeButton(made[escapeButton]);
    box.exec();
    const auto chosen = made.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return chosen >= 0 ? static_cast<int>(chosen) : escapeButton;
}

QString QtPrompts::inputBox(const QString& prompt, const QString& title)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, QString(), &ok);
    return ok ? text : QString();
}

namespace {

// Each filter as the user sees it, followed by the patterns it really uses:
// its own in either case, "*.*" as "*" so that names without a dot are listed
// too. With the details hidden the user sees just the names given, also in the
// widget dialog, which keeps them whole.
QString qtFilters(const QStringList& shown)
{
    QStringList filters;
    for (const QString& filter : shown) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        const QStringList patterns =
            filter.mid(open + 1).chopped(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList used;
        for (const QString& pattern : patterns) {
            if (pattern == QLatin1String("*.*")) {
                used << QStringLiteral("*");
                continue;
            }
            used << pattern;
            if (pattern.toUpper() != pattern)
                used << pattern.toUpper();
        }
        filters << filter + QStringLiteral(" (") + used.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

// Every file dialog of the program: an open dialog, or a save dialog when a
// file is proposed.
std::optional<QString> runFileDialog(QWidget* parent, const QString& title, const QStringList& filters,
                                     const std::optional<QString>& proposed = std::nullopt)
{
    QFileDialog dialog(parent, title, QString(), qtFilters(filters));
    dialog.setAcceptMode(proposed ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    prepareFileDialog(dialog);
    if (proposed) {
        const QFileInfo file(*proposed);
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

std::optional<QString> QtPrompts::chooseFileToOpen()
{
    return runFileDialog(parent_, QString(), RomFileFilters);
}

std::optional<QString> QtPrompts::chooseFileToRead(const QString& title, const QStringList& filters)
{
    return runFileDialog(parent_, title, filters);
}

std::optional<QString> QtPrompts::chooseFileToWrite(const QString& title, const QStringList& filters,
                                                    const QString& proposed)
{
    return runFileDialog(parent_, title, filters, proposed);
}
