#pragma once

#include "prompts.h"

class QWidget;

// The real message boxes, input box and file-open dialog, owned by parent.
class QtPrompts : public UserPrompts {
public:
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ShowMessage(const QString& text, const QString& title, Icon icon) override;
    QString InputBox(const QString& prompt, const QString& title) override;
    std::optional<QString> ChooseFileToOpen() override;

private:
    QWidget* parent_ = nullptr;
};
