#pragma once

#include "palette.h"
#include "romdocument.h"
#include "selection.h"

#include <QObject>

// What every view of the program follows: the open document, the selected
// offset and the colour table. Opening a file goes through here, so each view
// hears of an open once, with the selection already back at the start.
class DocumentSession : public QObject {
    Q_OBJECT
public:
    explicit DocumentSession(QObject* parent = nullptr);
    ~DocumentSession() override;

    RomDocument& document() { return document_; }
    const RomDocument& document() const { return document_; }
    Selection& selection() { return selection_; }
    const Selection& selection() const { return selection_; }
    Palette& palette() { return palette_; }
    const Palette& palette() const { return palette_; }

    // Opens path as the document. Opened, or refused as too large (the bytes
    // kept), the selection goes to 0; only a file opened emits opened().
    // A failure changes nothing.
    [[nodiscard]] FileResult open(const QString& path, MissingFile missing = MissingFile::Create);

signals:
    // Another file is the document: the bytes, the length, the header and the
    // history may all be new, and the selection is 0.
    void opened();

private:
    RomDocument document_;
    Selection selection_;
    Palette palette_;
};
