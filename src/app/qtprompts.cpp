#include "qtprompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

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
    // Native dialogs (GTK) name a filter by the text before its first "(" and
    // would show "Nes roms" and "All files" without their patterns.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
