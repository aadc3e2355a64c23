#pragma once

#include "emulator.h"
#include "rombuffer.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <span>

class DocumentSession;
class PageGrid;
class RomDocument;
class UserPrompts;

// The File menu's work: opening a ROM (by dialog, from the command line, by a
// drop), saving it, applying IPS and BPS patches and exporting them, and running it in the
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
    void exportBpsPatch();
    void runInEmulator();
    // Makes a file the user chooses the original the changes are counted from.
    void compareWithOriginal();

private:
    void error(const QString& text);
    // Asks to save the unsaved edits before what follows ("quitting").
    bool confirmLoss(const QString& before);
    // The save target's file name, as the questions name it.
    QString fileName() const;
    // An original ROM read whole, of at most maxSize bytes; false once its
    // failure is told (tooLarge: the text for a larger file).
    bool readOriginal(const QString& path, ByteVector& original, std::int64_t maxSize, const QString& tooLarge);
    QString proposedPatchPath(const QString& originalPath, const QString& extension) const;
    // Asks where the patch goes (proposing the original's name with extension)
    // and writes it whole; false once a refusal or failure is told, or when cancelled.
    bool writePatch(const QString& title, const QString& filter, const QString& originalPath, const QString& extension,
                    std::span<const std::uint8_t> patch);
    // The original an export makes its patch against: the compared one, else
    // one the user chooses, read into read. False once a failure is told or
    // the choice cancelled.
    bool exportOriginal(ByteVector& read, std::span<const std::uint8_t>& original, QString& path, std::int64_t maxSize,
                        const QString& tooLarge);

    DocumentSession& session_;
    RomDocument& document_;
    PageGrid& grid_;
    UserPrompts& prompts_;
    // One private folder for the whole session; its copies go with this object, at exit.
    EmulatorRuns emulatorRuns_;
    // The file Compare made the baseline; it counts while the document has a compared original.
    QString comparedPath_;
};
