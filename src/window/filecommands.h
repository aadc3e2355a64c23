#pragma once

#include "emulator.h"
#include "rombuffer.h"

#include <QObject>
#include <QString>

class DocumentSession;
class PageGrid;
class RomDocument;
class Selection;
class UserPrompts;

// The File menu's work: opening a ROM (by dialog, from the command line, by a
// drop), saving it, applying and exporting IPS patches, and running it in the
// desktop's emulator. Every message of these commands is here. They change the
// document and tell the grid where the view goes; the views draw themselves.
class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(DocumentSession& session, PageGrid& grid, UserPrompts& prompts, QObject* parent = nullptr);

    // Opens a file as the document: everything that follows choosing it in
    // File > Open (the session tells the views). A file too large is refused
    // with a message and page 0 of the bytes kept; a failure leaves everything
    // as it was and is returned, not shown.
    FileResult openPath(const QString& path, MissingFile missing = MissingFile::Create);
    // The FILE of the command line: as openPath, except that a file that does
    // not exist is not created, and a failure is reported.
    void openFromCommandLine(const QString& path);
    // Tells that a file could not be opened, and why.
    void refuseOpen(const QString& reason);

public slots:
    void open();
    void save();
    void saveAs();
    void applyPatch();
    void exportPatch();
    void runInEmulator();
    // Makes a file the user chooses the original the changes are counted from.
    void compareWithOriginal();

private:
    void error(const QString& text);
    // An original ROM read whole for a patch; false once its failure is told.
    bool readOriginal(const QString& path, ByteVector& original);

    DocumentSession& session_;
    RomDocument& document_;
    PageGrid& grid_;
    UserPrompts& prompts_;
    // One private folder for the whole session; its copies go with this object, at exit.
    EmulatorRuns emulatorRuns_;
    // The file Compare made the baseline; it counts while the document has a compared original.
    QString comparedPath_;
};
