#pragma once

#include "changeset.h"
#include "filewrite.h"
#include "ines.h"
#include "rombuffer.h"
#include "romchange.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

class HistoryStep;

// The step data (old and new bytes) the history keeps at most: a patch that
// rewrites a whole ROM holds twice its size, so a dozen of those fit.
inline constexpr std::size_t HistoryBudget = std::size_t{128} * 1024 * 1024;

// The open ROM image: its bytes, the file they were loaded from (the save
// target) and the history of changes. Every change of the bytes goes through
// here and is recorded as one step of the history, so it can be undone.
class RomDocument : public QObject {
    Q_OBJECT
public:
    // Why bytes changed: a new step, or a step of the history taken back or again.
    enum class Cause { Edit, Undo, Redo };
    Q_ENUM(Cause)

    explicit RomDocument(QObject* parent = nullptr);
    ~RomDocument() override;

    const RomBuffer& bytes() const { return bytes_; }
    std::int32_t size() const { return bytes_.size(); }
    // The file the bytes came from; empty until the first successful open.
    QString path() const { return path_; }
    QUndoStack& history() { return history_; }
    const QUndoStack& history() const { return history_; }
    // Which bytes differ from the baseline: the file as opened, or the compared original.
    const ChangeSet& changes() const { return changes_; }
    // The file's NES header as the bytes hold it now: read again on open and
    // whenever a write touches its 16 bytes or the length.
    const InesHeader& header() const { return header_; }

    // Replaces the bytes by the file's and forgets the history; the file as
    // opened becomes the baseline again. A refused (too large) or failed load
    // changes nothing. Emits no change of bytes: whoever opened it tells the
    // views of the new document as a whole (DocumentSession::opened); a
    // successful open emits headerChanged when the header differs.
    [[nodiscard]] FileResult open(const QString& path, MissingFile missing = MissingFile::Create);

    // Writes the bytes over the file they came from; on success the history is
    // marked clean. Undo and redo go on working after it. The file is never
    // shortened, except when the bytes are shorter than the length the program
    // last gave it, which only a patch or its undo can cause: then it is cut
    // to them, so that it holds exactly the patched ROM. A file changed on
    // disk since (see changedOnDisk) gets the bytes alone, none of the bytes
    // the program never read. The file is replaced whole (see saveRomFile): a
    // failed save leaves it, the bytes and the history as they were.
    [[nodiscard]] FileResult save();

    // Whether the save target on disk is no longer the file as the program
    // last opened or wrote it: another device, inode, size or modification
    // time. A file that is gone has not changed: a save writes it anew.
    bool changedOnDisk() const;

    // Writes the bytes as the whole of the file at path, new or replaced (a
    // file of several names written in place, see writeWholeFile); on success
    // that file is the one a save writes, and the history is marked clean. A
    // failure changes nothing, on disk or here.
    [[nodiscard]] FileResult saveAs(const QString& path);

    // Sets one byte as one step of the history. False outside the buffer; a
    // value equal to the byte's own is no change and records nothing.
    bool setByte(std::int64_t offset, std::uint8_t value);

    // Puts a change made from the bytes as they are (a patch read whole, of
    // any format) in place as one step of the history, named label, and
    // returns its first changed byte. An empty change records nothing; one
    // made from bytes of another length, or that would make the ROM larger
    // than MaxRomFileSize, is refused: both return nothing.
    std::optional<std::int32_t> applyChange(RomChange change, const QString& label);

    // Makes original (a whole file, held as it is, not copied) the baseline
    // until the next open: changes are then every difference from it. The
    // bytes and the history stay; emits baselineChanged.
    void compareWith(ByteVector original);
    bool hasComparedOriginal() const { return changes_.isCompared(); }
    std::span<const std::uint8_t> comparedOriginal() const { return changes_.comparedOriginal(); }

    // The most step data the history keeps. When a new step would take it past
    // that, the oldest steps are forgotten until it fits, and undo stops
    // there; a step larger than the budget is kept alone. A new budget applies
    // from the next step on.
    void setHistoryBudget(std::size_t bytes) { historyBudget_ = bytes; }
    std::size_t historyBudget() const { return historyBudget_; }
    // The step data the history holds now, steps to redo included.
    std::size_t historyBytes() const;

signals:
    // The bytes [first, end) were written. When the length changed, end is the
    // larger of the two lengths, so it may lie past the end: receivers clamp.
    void bytesChanged(std::int32_t first, std::int32_t end, RomDocument::Cause cause);
    // The buffer's length changed.
    void lengthChanged(std::int32_t length);
    // The baseline was replaced: which bytes count as changed may differ anywhere.
    void baselineChanged();
    // header() is a different one: an edit, undo, redo or patch of its bytes or of the length.
    void headerChanged();

private:
    friend class ByteChange;
    friend class PatchStep;
    // The raw writes the history calls when it does, undoes or redoes a step.
    void writeByte(std::int32_t offset, std::uint8_t value, Cause cause);
    void writePatch(const RomChange& change, bool forward, Cause cause);
    // Reads the header again; true when it is a different one.
    bool readHeader();

    // Pushes a new step (which does it) once the history has room for it.
    void record(std::unique_ptr<HistoryStep> step);
    // Rebuilds the history without its count oldest steps, keeping the clean state.
    void forgetOldestSteps(int count);

    RomBuffer bytes_;
    QString path_;
    // The length the program last gave the file: as opened, then as saved.
    std::int32_t fileLength_ = 0;
    // The save target as the program last opened or wrote it.
    FileIdentity identity_;
    QUndoStack history_;
    ChangeSet changes_{bytes_};
    std::size_t historyBudget_ = HistoryBudget;
    InesHeader header_;
};
