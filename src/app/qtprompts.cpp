#include "qtprompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeDatabase>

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

void PrepareFileDialog(QFileDialog& dialog)
{
    // One provider serves every dialog. It is never freed: a dialog's model may
    // still ask it while it is torn down, and at exit its icons would outlive
    // the application.
    static NameOnlyIconProvider* const provider = new NameOnlyIconProvider;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(provider);
}

void QtPrompts::ShowMessage(const QString& text, const QString& title, Icon icon)
{
    QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Information, title, text,
                    QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString QtPrompts::InputBox(const QString& prompt, const QString& title)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, QString(), &ok);
    return ok ? text : QString();
}

std::optional<QString> QtPrompts::ChooseFileToOpen()
{
    // Each filter ends in the pattern it really uses; with the details hidden the
    // user sees just "Nes roms (*.nes)" and "All files (*.*)", and the second one
    // lists every file, also those without a dot in their name.
    const QString filters = QStringLiteral("Nes roms (*.nes) (*.nes *.NES);;All files (*.*) (*)");
    QFileDialog dialog(parent_, QString(), QString(), filters);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Also the widget dialog, so "Nes roms" and "All files" keep their patterns.
    PrepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
