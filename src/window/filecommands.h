#pragma once

#include "emulator.h"
#include "rombuffer.h"

#include <QObject>
#include <QString>

class PageGrid;
class RomDocument;
class Selection;
class UserPrompts;

// The File menu's work: opening a ROM (by dialog, from the command line, by a
// drop), saving it, applying and exporting IPS patches, and running it in the
// desktop's emulator. Every message of these commands is here.
class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(RomDocument& document, Selection& selection, PageGrid& grid, UserPrompts& prompts,
                 QObject* parent = nullptr);

    // Opens a file as the document: everything that follows choosing it in
    // File > Open. A file too large is refused with a message; a failure
    // leaves everything as it was and is returned, not shown.
    FileResult openPath(const QString& path, MissingFile missing = MissingFile::Create);
    // The FILE of the command line: as openPath, except that a file that does
    // not exist is not created, and a failure is reported.
    void openFromCommandLine(const QString& path);
    // Tells that a file could not be opened, and why.
    void refuseOpen(const QString& reason);
    // A file dropped on the window: opened as File > Open would, once any unsaved edits are dealt with.
    void openDropped(const QString& path);

    // Whether the unsaved edits (the history away from its clean state) may
    // go: without any at once, else once the user has saved them (and the
    // save succeeded) or discarded them. False when the user cancels.
    bool confirmQuit();
    bool confirmOpenAnother();

public slots:
    void open();
    // File > Save, which asks first when the file changed on disk; true once the file is written.
    bool save();
    void saveAs();
    void applyPatch();
    void exportPatch();
    void runInEmulator();
    // Makes a file the user chooses the original the changes are counted from.
    void compareWithOriginal();

signals:
    // A file was opened: from now on there is a document to work on.
    void opened();

private:
    void error(const QString& text);
    // Asks to save the unsaved edits before what follows ("quitting").
    bool confirmLoss(const QString& before);
    // The save target's file name, as the questions name it.
    QString fileName() const;
    // An original ROM read whole for a patch; false once its failure is told.
    bool readOriginal(const QString& path, ByteVector& original);

    RomDocument& document_;
    Selection& selection_;
    PageGrid& grid_;
    UserPrompts& prompts_;
    // One private folder for the whole session; its copies go with this object, at exit.
    EmulatorRuns emulatorRuns_;
    // The file Compare made the baseline; it counts while the document has a compared original.
    QString comparedPath_;
};
