#pragma once

#include "prompts.h"

#include <QByteArray>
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

        friend bool operator==(const Message&, const Message&) = default;
    };

    // A question box as it was asked.
    struct Question {
        QString text;
        QString title;
        Icon icon;
        QStringList buttons;  // the captions, left to right
        int defaultButton;
        int escapeButton;
    };

    QList<Message> messages;
    QList<Question> questions;
    QList<int> answers;  // next buttons chosen by index; empty or -1 = Escape
    QStringList inputAnswers;               // next answers of the input box; empty = cancel
    QList<std::optional<QString>> files;    // next answers of the file-open dialog
    QStringList inputPrompts;               // "prompt|title" of each input box asked
    QStringList fileDialogs;                // "title|filters|proposed" of each titled file dialog
    std::function<void(const Message&)> onMessage;  // runs while a message box is "open"

    void showMessage(const QString& text, const QString& title, Icon icon) override
    {
        messages.append({text, title, icon});
        if (onMessage)
            onMessage(messages.last());
    }

    int ask(const QString& text, const QString& title, Icon icon, const QList<Button>& buttons, int defaultButton,
            int escapeButton) override
    {
        QStringList captions;
        for (const Button& button : buttons)
            captions << button.caption;
        questions.append({text, title, icon, captions, defaultButton, escapeButton});
        const int answer = answers.isEmpty() ? -1 : answers.takeFirst();
        return answer < 0 ? escapeButton : answer;
    }

    QString inputBox(const QString& prompt, const QString& title) override
    {
        inputPrompts.append(prompt + QLatin1Char('|') + title);
        return inputAnswers.isEmpty() ? QString() : inputAnswers.takeFirst();
    }

    std::optional<QString> chooseFileToOpen() override
    {
        return files.isEmpty() ? std::nullopt : files.takeFirst();
    }

    // The titled dialogs answer from the same queue as the file-open dialog.
    std::optional<QString> chooseFileToRead(const QString& title, const QStringList& filters) override
    {
        fileDialogs.append(title + QLatin1Char('|') + filters.join(QStringLiteral(";;")) + QLatin1Char('|'));
        return chooseFileToOpen();
    }

    std::optional<QString> chooseFileToWrite(const QString& title, const QStringList& filters,
                                             const QString& proposed) override
    {
        fileDialogs.append(title + QLatin1Char('|') + filters.join(QStringLiteral(";;")) + QLatin1Char('|') + proposed);
        return chooseFileToOpen();
    }
};

// How QCOMPARE prints a recorded message when it is not the one expected.
inline char* toString(const FakePrompts::Message& m)
{
    const char* icon = m.icon == UserPrompts::Icon::Error     ? "error"
                       : m.icon == UserPrompts::Icon::Warning ? "warning"
                                                              : "information";
    return qstrdup(QStringLiteral("[%1] \"%2\": \"%3\"")
                       .arg(QLatin1String(icon), m.title, m.text)
                       .toUtf8()
                       .constData());
}
