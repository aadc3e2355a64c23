#include "romdocument.h"

#include "ips.h"

#include <QUndoCommand>

#include <algorithm>

// One byte set from one value to another.
class ByteChange : public QUndoCommand {
public:
    ByteChange(RomDocument& document, std::int32_t offset, std::uint8_t before, std::uint8_t after)
        : QUndoCommand(QStringLiteral("Colour Change")), document_(document), offset_(offset), before_(before),
          after_(after)
    {
    }

    void redo() override
    {
        // QUndoStack::push runs redo once to do the step: that is the edit itself.
        document_.writeByte(offset_, after_, done_ ? RomDocument::Cause::Redo : RomDocument::Cause::Edit);
        done_ = true;
    }

    void undo() override { document_.writeByte(offset_, before_, RomDocument::Cause::Undo); }

private:
    RomDocument& document_;
    std::int32_t offset_;
    std::uint8_t before_;
    std::uint8_t after_;
    bool done_ = false;
};

// A patch applied: what it replaced and what it wrote, with both lengths.
class PatchStep : public QUndoCommand {
public:
    PatchStep(RomDocument& document, IpsChange change)
        : QUndoCommand(QStringLiteral("Apply Patch")), document_(document), change_(std::move(change))
    {
    }

    void redo() override
    {
        document_.writePatch(change_, true, done_ ? RomDocument::Cause::Redo : RomDocument::Cause::Edit);
        done_ = true;
    }

    void undo() override { document_.writePatch(change_, false, RomDocument::Cause::Undo); }

private:
    RomDocument& document_;
    IpsChange change_;
    bool done_ = false;
};

RomDocument::RomDocument(QObject* parent) : QObject(parent) {}

// The history goes first and without a word: its last notifications must not
// reach listeners that are being torn down with the document.
RomDocument::~RomDocument()
{
    history_.blockSignals(true);
    history_.clear();
}

FileResult RomDocument::open(const QString& path, MissingFile missing)
{
    FileResult result = loadRomFile(bytes_, path, missing);
    if (result.ok()) {
        path_ = path;
        fileLength_ = bytes_.size();
        history_.clear();
        changes_.reset();
        if (readHeader())
            emit headerChanged();
        emit opened();
    }
    return result;
}

FileResult RomDocument::save()
{
    const bool cut = bytes_.size() < fileLength_;
    FileResult result = saveRomFile(bytes_, path_, cut ? FileTail::Cut : FileTail::Keep);
    if (result.ok()) {
        fileLength_ = cut ? bytes_.size() : std::max(fileLength_, bytes_.size());
        history_.setClean();
    }
    return result;
}

bool RomDocument::setByte(std::int64_t offset, std::uint8_t value)
{
    if (!bytes_.contains(offset))
        return false;
    const auto at = static_cast<std::int32_t>(offset);
    const std::uint8_t before = bytes_[at];
    if (before != value)
        history_.push(new ByteChange(*this, at, before, value));
    return true;
}

void RomDocument::writeByte(std::int32_t offset, std::uint8_t value, Cause cause)
{
    changes_.aboutToWrite(offset, offset + 1);
    bytes_.setByte(offset, value);
    changes_.written(offset, offset + 1);
    // Read before anyone hears of the change, so a view drawn from it sees the new header.
    if (offset < InesHeaderSize && readHeader())
        emit headerChanged();
    emit bytesChanged(offset, cause);
}

PatchResult RomDocument::applyPatch(std::span<const std::uint8_t> patch)
{
    IpsApplyPlan plan = planIpsPatch(patch, bytes_.span(), static_cast<std::size_t>(MaxRomFileSize));
    if (!plan.change)
        return {PatchResult::Status::Refused, plan.reason};
    if (plan.change->empty())
        return {PatchResult::Status::Unchanged, {}};
    const auto first = static_cast<std::int32_t>(plan.change->firstChangedOffset());
    history_.push(new PatchStep(*this, std::move(*plan.change)));
    return {PatchResult::Status::Applied, {}, first};
}

void RomDocument::compareWith(ByteVector original)
{
    changes_.compareWith(std::move(original));
    emit baselineChanged();
}

void RomDocument::writePatch(const IpsChange& change, bool forward, Cause cause)
{
    const auto first = static_cast<std::int32_t>(change.firstChangedOffset());
    const auto end = static_cast<std::int32_t>(std::max(change.oldLength(), change.newLength()));
    changes_.aboutToWrite(first, end);
    bytes_.resize(static_cast<std::int32_t>(forward ? change.newLength() : change.oldLength()));
    if (forward)
        change.writeNew(bytes_.mutableSpan());
    else
        change.writeOld(bytes_.mutableSpan());
    changes_.written(first, end);
    const bool resized = change.newLength() != change.oldLength();
    const bool newHeader = (resized || first < InesHeaderSize) && readHeader();
    if (resized)
        emit lengthChanged(bytes_.size());
    if (newHeader)
        emit headerChanged();
    // Taken back, a patch that grew the ROM leaves its first new byte past the end.
    emit bytesChanged(std::max(0, std::min(first, bytes_.size() - 1)), cause);
}

bool RomDocument::readHeader()
{
    const InesHeader header = parseInesHeader(bytes_.span());
    if (header == header_)
        return false;
    header_ = header;
    return true;
}
