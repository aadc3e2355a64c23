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
    QString inputBox(const QString&, const QString&) override { return {}; }
    std::optional<QString> chooseFileToOpen() override { return file; }
    std::optional<QString> chooseFileToRead(const QString&, const QStringList&) override { return std::nullopt; }
    std::optional<QString> chooseFileToWrite(const QString&, const QStringList&, const QString&) override
    {
        return std::nullopt;
    }
};
