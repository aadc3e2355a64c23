#include "romdocument.h"

#include "filewrite.h"

#include <QSignalBlocker>
#include <QUndoCommand>

#include <algorithm>
#include <utility>
#include <vector>

// A step of the history, with the bytes it keeps counted against the budget.
class HistoryStep : public QUndoCommand {
public:
    using QUndoCommand::QUndoCommand;

    // The old and the new bytes it holds.
    virtual std::size_t heldBytes() const = 0;

    // The same step, its data shared, for a history rebuilt without its oldest
    // steps: it is in place already, so pushing it writes nothing.
    virtual std::unique_ptr<HistoryStep> copy() const = 0;

    void redo() final
    {
        if (std::exchange(inPlace_, false))
            return;
        // QUndoStack::push runs redo once to do the step: that is the edit itself.
        apply(done_ ? RomDocument::Cause::Redo : RomDocument::Cause::Edit);
        done_ = true;
    }

    void undo() final { takeBack(); }

    // Its held bytes and those of every step below it, so the room a new step
    // needs is found without a walk through the history.
    std::size_t heldThrough = 0;

protected:
    virtual void apply(RomDocument::Cause cause) = 0;
    virtual void takeBack() = 0;

    template <class Step>
    static std::unique_ptr<HistoryStep> inPlace(std::unique_ptr<Step> step)
    {
        step->done_ = true;
        step->inPlace_ = true;
        return step;
    }

private:
    bool done_ = false;
    bool inPlace_ = false;
};

// One byte set from one value to another.
class ByteChange : public HistoryStep {
public:
    ByteChange(RomDocument& document, std::int32_t offset, std::uint8_t before, std::uint8_t after)
        : HistoryStep(QStringLiteral("Colour Change")), document_(document), offset_(offset), before_(before),
          after_(after)
    {
    }

    std::size_t heldBytes() const override { return 2; }

    std::unique_ptr<HistoryStep> copy() const override
    {
        return inPlace(std::make_unique<ByteChange>(document_, offset_, before_, after_));
    }

protected:
    void apply(RomDocument::Cause cause) override { document_.writeByte(offset_, after_, cause); }
    void takeBack() override { document_.writeByte(offset_, before_, RomDocument::Cause::Undo); }

private:
    RomDocument& document_;
    std::int32_t offset_;
    std::uint8_t before_;
    std::uint8_t after_;
};

// A patch applied: what it replaced and what it wrote, with both lengths.
class PatchStep : public HistoryStep {
public:
    PatchStep(RomDocument& document, std::shared_ptr<const RomChange> change, const QString& label)
        : HistoryStep(label), document_(document), change_(std::move(change))
    {
    }

    std::size_t heldBytes() const override { return change_->heldBytes(); }

    std::unique_ptr<HistoryStep> copy() const override
    {
        return inPlace(std::make_unique<PatchStep>(document_, change_, text()));
    }

protected:
    void apply(RomDocument::Cause cause) override { document_.writePatch(*change_, true, cause); }
    void takeBack() override { document_.writePatch(*change_, false, RomDocument::Cause::Undo); }

private:
    RomDocument& document_;
    std::shared_ptr<const RomChange> change_;
};

namespace {

const HistoryStep* stepAt(const QUndoStack& history, int index)
{
    return index >= 0 ? dynamic_cast<const HistoryStep*>(history.command(index)) : nullptr;
}

// The bytes held by the steps from the first through index; 0 below the first.
std::size_t heldThrough(const QUndoStack& history, int index)
{
    const HistoryStep* step = stepAt(history, index);
    return step ? step->heldThrough : 0;
}

}  // namespace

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
        identity_ = fileIdentity(path);
        history_.clear();
        changes_.reset();
        if (readHeader())
            emit headerChanged();
    }
    return result;
}

FileResult RomDocument::save()
{
    const bool cut = changedOnDisk() || bytes_.size() < fileLength_;
    FileResult result = saveRomFile(bytes_, path_, cut ? FileTail::Cut : FileTail::Keep);
    if (result.ok()) {
        fileLength_ = cut ? bytes_.size() : std::max(fileLength_, bytes_.size());
        identity_ = fileIdentity(path_);
        history_.setClean();
    }
    return result;
}

bool RomDocument::changedOnDisk() const
{
    const FileIdentity now = fileIdentity(path_);
    return now.exists && now != identity_;
}

FileResult RomDocument::saveAs(const QString& path)
{
    FileResult result = writeWholeFile(path, bytes_.span(), HardLinks::WriteInPlace);
    if (result.ok()) {
        path_ = path;
        fileLength_ = bytes_.size();
        identity_ = fileIdentity(path);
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
        record(std::make_unique<ByteChange>(*this, at, before, value));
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
    emit bytesChanged(offset, offset + 1, cause);
}

std::optional<std::int32_t> RomDocument::applyChange(RomChange change, const QString& label)
{
    if (change.empty() || change.oldLength() != bytes_.span().size() ||
        change.newLength() > static_cast<std::size_t>(MaxRomFileSize))
        return std::nullopt;
    const auto first = static_cast<std::int32_t>(change.firstChangedOffset());
    record(std::make_unique<PatchStep>(*this, std::make_shared<const RomChange>(std::move(change)), label));
    return first;
}

void RomDocument::compareWith(ByteVector original)
{
    changes_.compareWith(std::move(original));
    emit baselineChanged();
}

void RomDocument::writePatch(const RomChange& change, bool forward, Cause cause)
{
    const auto first = static_cast<std::int32_t>(change.firstChangedOffset());
    const auto end = static_cast<std::int32_t>(change.changedEnd());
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
    emit bytesChanged(first, end, cause);
}

void RomDocument::record(std::unique_ptr<HistoryStep> step)
{
    // The push drops the steps past the index; those below it stay.
    const int below = history_.index();
    const std::size_t held = step->heldBytes();
    int forget = 0;
    if (held > historyBudget_)
        forget = below;
    else
        while (heldThrough(history_, below - 1) - heldThrough(history_, forget - 1) + held > historyBudget_)
            ++forget;
    if (forget > 0)
        forgetOldestSteps(forget);
    step->heldThrough = heldThrough(history_, history_.index() - 1) + held;
    history_.push(step.release());
}

void RomDocument::forgetOldestSteps(int count)
{
    const int index = history_.index();
    const int clean = history_.cleanIndex();
    std::vector<std::unique_ptr<HistoryStep>> kept;
    for (int i = count; i < index; ++i)
        if (const HistoryStep* step = stepAt(history_, i))
            kept.push_back(step->copy());

    // Without a word: the push of the new step that follows tells the listeners
    // once, of the index, of undo and redo and of a change of the clean state.
    const QSignalBlocker quiet(history_);
    history_.clear();
    // A clean state among the forgotten steps, or past the index, can no longer be reached.
    if (clean != count)
        history_.resetClean();
    std::size_t through = 0;
    for (std::unique_ptr<HistoryStep>& step : kept) {
        through += step->heldBytes();
        step->heldThrough = through;
        history_.push(step.release());
        if (history_.index() == clean - count)
            history_.setClean();
    }
}

std::size_t RomDocument::historyBytes() const
{
    // Each step keeps the sum through itself, steps to redo included.
    return heldThrough(history_, history_.count() - 1);
}

bool RomDocument::readHeader()
{
    const InesHeader header = parseInesHeader(bytes_.span());
    if (header == header_)
        return false;
    header_ = header;
    return true;
}
