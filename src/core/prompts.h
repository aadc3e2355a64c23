#pragma once

#include <QList>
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
    enum class Icon { Error, Information, Warning };

    // A button of a question box: its caption ("&Save") and what kind of
    // answer it gives, as the desktop's own boxes tell them apart.
    struct Button {
        enum class Role { Accept, Destructive, Reject, Yes, No };
        QString caption;
        Role role = Role::Accept;

        friend bool operator==(const Button&, const Button&) = default;
    };

    virtual ~UserPrompts() = default;

    // A modal message box with one OK button.
    virtual void showMessage(const QString& text, const QString& title, Icon icon) = 0;

    // A modal question box with its buttons left to right in the order given,
    // on every desktop, and Return on defaultButton; the index of the button
    // chosen. Escape and the close box choose escapeButton.
    virtual int ask(const QString& text, const QString& title, Icon icon, const QList<Button>& buttons,
                    int defaultButton, int escapeButton) = 0;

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
