#pragma once

#include "prompts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class RomDocument;

// The type file managers and the desktop's registry give ROM images (*.nes).
inline const QString NesRomMimeType = QStringLiteral("application/x-nes-rom");

// The texts the user sees when a run does not start the emulator.
inline const QString RunInEmulatorTitle = QStringLiteral("Run in Emulator");
inline const QString NoEmulatorMessage =
    QStringLiteral("No emulator for NES ROM images is installed. Install one (for example from your "
                   "distribution's games), then try again.");
QString emulatorStartFailedMessage(const QString& reason);
QString romCopyFailedMessage(const QString& reason);

// What running the ROM in the desktop's emulator came to.
struct EmulatorLaunch {
    enum class Status {
        Launched,
        NoEmulator,   // no application other than this program opens NES ROM images
        StartFailed,  // the emulator was found but could not be started
        WriteFailed,  // the copy for the emulator could not be written
    };
    Status status = Status::NoEmulator;
    QString reason;      // the system's reason, for StartFailed and WriteFailed
    QString copyPath;    // the file handed to the emulator, once written
    QString emulatorId;  // the emulator's desktop id, once found
    qint64 pid = 0;      // the emulator's process, once started; 0 when the launch did not tell it
};

// Whether process pid runs (one that has ended but was not yet reaped has not).
bool processRuns(qint64 pid);

// A message box as the user sees it: text, title and icon.
struct EmulatorMessage {
    QString text;
    QString title;
    UserPrompts::Icon icon = UserPrompts::Icon::Error;
};

// What to tell the user after a run; nothing once the emulator has started.
std::optional<EmulatorMessage> emulatorLaunchMessage(const EmulatorLaunch& launch);

// Runs the ROM as it is now, unsaved edits included, in the desktop's default
// application for NES ROM images, as the file manager would choose it. The
// ROM file itself is never written: the emulator gets a copy under the same
// file name in a private folder (0700, in the system's temp folder) that the
// first run makes and every later run of the session reuses. The emulator runs
// on its own; nothing waits for it.
//
// The copies outlive the runs, since the emulator may read its file at any
// time; they go when this object does (or at cleanup()) once the emulators
// started on them have ended, together with the folder unless something else
// is in it, such as the emulator's saves. A copy whose emulator still runs,
// or whose emulator's process the launch did not tell, stays with its folder;
// a record in the folder names the processes, this program's own included,
// and a later start removes such a folder once they have all ended.
class EmulatorRuns {
public:
    // ownDesktopId is this program's desktop id ("org.example.App.desktop"):
    // it opens ROM images too, but is no emulator, so it is never chosen.
    // Removes the folders earlier runs of the program left behind, where
    // nothing recorded in them runs any more.
    explicit EmulatorRuns(QString ownDesktopId);
    ~EmulatorRuns();
    EmulatorRuns(const EmulatorRuns&) = delete;
    EmulatorRuns& operator=(const EmulatorRuns&) = delete;

    // Writes bytes to the copy named like romPath's file, replacing the last
    // copy of that name, and starts the emulator on it. With no emulator found
    // nothing is written.
    [[nodiscard]] EmulatorLaunch run(std::span<const std::uint8_t> bytes, const QString& romPath);
    [[nodiscard]] EmulatorLaunch run(const RomDocument& document);

    // The private folder; empty until the first run has made it.
    QString folder() const { return folder_; }

    // Removes the copies written so far whose emulators have ended, and the
    // folder when nothing else is in it. A later run makes a new folder.
    void cleanup();

    // A process as the record keeps it: its id and when it started, so that a
    // later process given the same id is not taken for it. 0 for unknown.
    struct Process {
        qint64 pid = 0;
        quint64 started = 0;
    };
    // A copy and the emulators started on it.
    struct Copy {
        QString name;
        std::vector<Process> emulators;
    };

private:
    // The folder made earlier, or a new one when it has gone; false with the reason when none can be made.
    bool ensureFolder(QString& error);
    // Writes the folder's record of the processes and copies.
    void writeRecord() const;

    QString ownDesktopId_;
    QString folder_;
    std::vector<Copy> copies_;  // file names inside folder_
};
