#pragma once

#include "prompts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Answers the program's questions from queues a test fills, and records every
// message box shown.
class FakePrompts : public UserPrompts {
public:
    struct Message {
        QString text;
        QString title;
        Icon icon;
    };

    QList<Message> messages;
    QStringList inputAnswers;               // next answers of the input box; empty = cancel
    QList<std::optional<QString>> files;    // next answers of the file-open dialog
    QStringList inputPrompts;               // "prompt|title" of each input box asked
    std::function<void(const Message&)> onMessage;  // runs while a message box is "open"

    void ShowMessage(const QString& text, const QString& title, Icon icon) override
    {
        messages.append({text, title, icon});
        if (onMessage)
            onMessage(messages.last());
    }

    QString InputBox(const QString& prompt, const QString& title) override
    {
        inputPrompts.append(prompt + QLatin1Char('|') + title);
        return inputAnswers.isEmpty() ? QString() : inputAnswers.takeFirst();
    }

    std::optional<QString> ChooseFileToOpen() override
    {
        return files.isEmpty() ? std::nullopt : files.takeFirst();
    }
};
