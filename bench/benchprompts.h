#pragma once

#include "prompts.h"

#include <optional>

// Answers the file-open dialog with file and counts the messages, so a refused
// load or a palette complaint shows up instead of timing the wrong thing.
class BenchPrompts : public UserPrompts {
public:
    std::optional<QString> file;
    int messages = 0;

    void showMessage(const QString&, const QString&, Icon) override { ++messages; }
    // Unsaved edits are let go, so an open after edits goes on as it did before the question.
    int ask(const QString&, const QString&, Icon, const QList<Button>& buttons, int, int escapeButton) override
    {
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i].role == Button::Role::Destructive)
                return i;
        return escapeButton;
    }
    QString inputBox(const QString&, const QString&) override { return {}; }
    std::optional<QString> chooseFileToOpen() override { return file; }
    std::optional<QString> chooseFileToRead(const QString&, const QStringList&) override { return std::nullopt; }
    std::optional<QString> chooseFileToWrite(const QString&, const QStringList&, const QString&) override
    {
        return std::nullopt;
    }
};
