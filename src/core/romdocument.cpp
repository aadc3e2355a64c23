#include "romdocument.h"

#include <QUndoCommand>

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
        document_.WriteByte(offset_, after_, done_ ? RomDocument::Cause::Redo : RomDocument::Cause::Edit);
        done_ = true;
    }

    void undo() override { document_.WriteByte(offset_, before_, RomDocument::Cause::Undo); }

private:
    RomDocument& document_;
    std::int32_t offset_;
    std::uint8_t before_;
    std::uint8_t after_;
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

FileResult RomDocument::Open(const QString& path)
{
    FileResult result = LoadRomFile(bytes_, path);
    if (result.ok()) {
        path_ = path;
        history_.clear();
    }
    return result;
}

FileResult RomDocument::Save()
{
    FileResult result = SaveRomFile(bytes_, path_);
    if (result.ok())
        history_.setClean();
    return result;
}

bool RomDocument::SetByte(std::int64_t offset, std::uint8_t value)
{
    if (!bytes_.contains(offset))
        return false;
    const auto at = static_cast<std::int32_t>(offset);
    const std::uint8_t before = bytes_[at];
    if (before != value)
        history_.push(new ByteChange(*this, at, before, value));
    return true;
}

void RomDocument::WriteByte(std::int32_t offset, std::uint8_t value, Cause cause)
{
    bytes_.SetByte(offset, value);
    emit BytesChanged(offset, cause);
}
