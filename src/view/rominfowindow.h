#pragma once

#include "toolwindow.h"

#include <QSize>
#include <QStringList>

class DocumentSession;
class QLabel;
class QPushButton;
class RomDocument;
class Selection;

// What the open file holds, as its NES header tells it, and where the selected
// byte lies in it. A tool window beside the main window that follows the
// document and the selection while it stays open; Ctrl+C or Copy puts its
// lines on the clipboard as plain text.
class RomInfoWindow : public ToolWindow {
    Q_OBJECT
public:
    RomInfoWindow(const DocumentSession& session, QWidget* parent);
    ~RomInfoWindow() override;

    // The lines shown, one a line, as Copy puts them on the clipboard.
    const QStringList& lines() const { return lines_; }
    QLabel* linesLabel() const { return linesLabel_; }
    QPushButton* copyButton() const { return copyButton_; }

public slots:
    void copy();

protected:
    // Ctrl+C copies the lines, not the main window's selected value.
    bool claimsKey(const QKeyEvent& key, const QWidget* focus) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showLines();
    void fitToLines();

    const DocumentSession& session_;
    const RomDocument& document_;
    const Selection& selection_;
    QStringList lines_;
    QLabel* linesLabel_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QSize fitted_;  // the size last fitted to the lines; another one the user chose
};
