#pragma once

#include "prompts.h"

#include <QFileIconProvider>

class QFileDialog;
class QWidget;

// Tells a listed file's icon and type from its name and kind (file, folder,
// drive) alone. Qt's own providers read a file's first bytes to guess its type,
// and a read of some files never returns: /proc/kmsg, listed when root types
// /proc/ into the name box, hung the dialog for good.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// What every file dialog of the program shares: the widget dialog (native
// ones name a filter by the text before its first "(", and may read files to
// guess their types) listing with the name-only icon provider.
void prepareFileDialog(QFileDialog& dialog);

// The real message boxes, input box and file-open dialog, owned by parent.
class QtPrompts : public UserPrompts {
public:
    void setParent(QWidget* parent) { parent_ = parent; }

    void showMessage(const QString& text, const QString& title, Icon icon) override;
    int ask(const QString& text, const QString& title, Icon icon, const QList<Button>& buttons, int defaultButton,
            int escapeButton) override;
    QString inputBox(const QString& prompt, const QString& title) override;
    std::optional<QString> chooseFileToOpen() override;
    std::optional<QString> chooseFileToRead(const QString& title, const QStringList& filters) override;
    std::optional<QString> chooseFileToWrite(const QString& title, const QStringList& filters,
                                             const QString& proposed) override;

private:
    QWidget* parent_ = nullptr;
};
