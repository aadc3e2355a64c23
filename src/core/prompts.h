#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The filters of the dialogs that choose a ROM image, as the user sees them.
inline const QStringList RomFileFilters = {QStringLiteral("Nes roms (*.nes)"), QStringLiteral("All files (*.*)")};

// Everything that asks the user something or tells the user something goes
// through this interface, so that every command can run without a screen:
// the program passes the Qt version, the tests a fake that answers and records.
class UserPrompts {
public:
    enum class Icon { Error, Information };

    virtual ~UserPrompts() = default;

    // A modal message box with one OK button.
    virtual void showMessage(const QString& text, const QString& title, Icon icon) = 0;

    // A one-line input box; an empty text when the user cancels.
    virtual QString inputBox(const QString& prompt, const QString& title) = 0;

    // A file-open dialog; nothing when the user cancels or it cannot be shown.
    virtual std::optional<QString> chooseFileToOpen() = 0;

    // A titled file-open dialog with filters as the user sees them ("Name
    // (*.ext)"); nothing when the user cancels.
    virtual std::optional<QString> chooseFileToRead(const QString& title, const QStringList& filters) = 0;

    // A titled save dialog that proposes a file (its folder and name); nothing
    // when the user cancels.
    virtual std::optional<QString> chooseFileToWrite(const QString& title, const QStringList& filters,
                                                     const QString& proposed) = 0;
};
