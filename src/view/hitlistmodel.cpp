/*
 * Holds the hits of one search and turns them into table cells and copied lines. The rows are
 * either pattern hits or palette hits, and palettes_ says which vector the accessors read. Filling
 * the model copies the matched bytes into matched_, one flat buffer with stride_ bytes a row, so
 * later edits of the document leave the list alone. data() makes text cell by cell, while
 * appendRowText adds a whole row to one string; both share appendBytes and appendBlock.
 */
#include "hitlistmodel.h"

#include "hextext.h"

#include <cstring>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

}  // namespace

// Each offset plus length must lie within bytes, as the copy checks no bounds. Three hits of 4
// bytes fill 12 bytes of matched_, the last starting at 8; no hits leave it empty.
void HitListModel::setPatternHits(std::span<const std::uint8_t> bytes, const InesHeader& header,
                                  std::vector<std::int32_t> offsets, std::int32_t length)
{
    // The reset brackets every change below, since rows and columns may both change in number and
    // views must drop their old indexes.
    beginResetModel();
    // Kept: the CPU column stays that of the bytes searched.
    cpuMap_ = CpuMap(header);
    palettes_ = false;
    paletteHits_.clear();
    offsets_ = std::move(offsets);
    stride_ = length;
    matched_.resize(offsets_.size() * static_cast<std::size_t>(stride_));
    std::uint8_t* out = matched_.data();
    for (const std::int32_t offset : offsets_) {
        std::memcpy(out, bytes.data() + offset, static_cast<std::size_t>(stride_));
        out += stride_;
    }
    endResetModel();
}

void HitListModel::setPaletteHits(std::span<const std::uint8_t> bytes, const InesHeader& header,
                                  std::vector<PaletteHit> hits, std::int32_t palettes)
{
    beginResetModel();
    // Kept: the CPU column stays that of the bytes searched.
    cpuMap_ = CpuMap(header);
    palettes_ = true;
    offsets_.clear();
    paletteHits_ = std::move(hits);
    palettesSearched_ = palettes;
    // Fixed, so that a row's bytes start at row * 4 whatever the hit's length. A hit must not be
    // longer than this, or its copy would run into the next row.
    stride_ = 4;
    // A hit of fewer than four bytes leaves zeros at the end of its row; lengthAt keeps them from
    // being shown.
    matched_.assign(paletteHits_.size() * static_cast<std::size_t>(stride_), 0);
    std::uint8_t* out = matched_.data();
    for (const PaletteHit& hit : paletteHits_) {
        std::memcpy(out, bytes.data() + hit.offset, static_cast<std::size_t>(hit.length));
        out += stride_;
    }
    endResetModel();
}

// palettesSearched_ may keep its old value: it is read for palette rows only, and setPaletteHits
// sets it again.
void HitListModel::clear()
{
    beginResetModel();
    cpuMap_ = CpuMap(InesHeader{});
    palettes_ = false;
    offsets_.clear();
    paletteHits_.clear();
    matched_.clear();
    stride_ = 0;
    endResetModel();
}

// The row must exist; data() checks that for the views, other callers must do so themselves.
std::int32_t HitListModel::offsetAt(int row) const
{
    const auto r = static_cast<std::size_t>(row);
    return palettes_ ? paletteHits_[r].offset : offsets_[r];
}

// Pattern rows all share the pattern's length, which is the stride; palette rows each carry their
// own.
std::int32_t HitListModel::lengthAt(int row) const
{
    return palettes_ ? paletteHits_[static_cast<std::size_t>(row)].length : stride_;
}

QString HitListModel::text(int row, int column) const
{
    switch (column) {
    case OffsetColumn:
        return offsetCaption(offsetAt(row));
    case CpuAddressColumn:
        // An offset for which the map gives no CPU address shows an empty cell.
        if (const std::optional<CpuLocation> cpu = cpuMap_.toCpu(offsetAt(row)))
            return cpuLocationText(*cpu);
        return {};
    case BytesColumn: {
        QString out;
        appendBytes(out, row);
        return out;
    }
    case PaletteColumn:
        return palettes_ ? paletteHits_[static_cast<std::size_t>(row)].name : QString();
    case BlockColumn: {
        QString out;
        if (palettes_)
            appendBlock(out, row);
        return out;
    }
    default:
        return {};
    }
}

// Reads paletteHits_, so callers test palettes_ first. Block 3 of a search over 8 palettes gives
// "3 of 8".
void HitListModel::appendBlock(QString& out, int row) const
{
    out += QString::number(paletteHits_[static_cast<std::size_t>(row)].block);
    out += QLatin1String(" of ");
    out += QString::number(palettesSearched_);
}

void HitListModel::appendBytes(QString& out, int row) const
{
    const qsizetype length = lengthAt(row);
    // With a stride of 4, row 2 starts at byte 8.
    const std::uint8_t* matched = matched_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride_);
    for (qsizetype i = 0; i < length; ++i) {
        if (i > 0)
            out += QLatin1Char(' ');
        // The high half of the byte comes first: 0x3C gives '3' and 'C'. The length is passed
        // along because the array has no terminating zero.
        const char digits[2] = {HexDigits[matched[i] >> 4], HexDigits[matched[i] & 0x0F]};
        out += QLatin1String(digits, 2);
    }
}

QString HitListModel::rowText(int row) const
{
    QString line;
    appendRowText(line, row);
    return line;
}

void HitListModel::appendRowText(QString& out, int row) const
{
    // As offsetCaption writes it: "0x" and eight upper-case digits.
    const auto offset = static_cast<std::uint32_t>(offsetAt(row));
    char caption[10] = {'0', 'x'};
    // Takes the highest digit first: for 0x1A2B, i = 4 shifts by 12 and yields '1', and the whole
    // reads 0x00001A2B.
    for (int i = 0; i < 8; ++i)
        caption[2 + i] = HexDigits[(offset >> (28 - 4 * i)) & 0x0F];
    out += QLatin1String(caption, sizeof caption);
    out += QLatin1Char('\t');
    if (const std::optional<CpuLocation> cpu = cpuMap_.toCpu(offsetAt(row)))
        appendCpuLocationText(out, *cpu);
    out += QLatin1Char('\t');
    appendBytes(out, row);
    // A pattern's row ends after the bytes with three fields, a palette's has five, matching
    // columnCount.
    if (palettes_) {
        out += QLatin1Char('\t');
        out += paletteHits_[static_cast<std::size_t>(row)].name;
        out += QLatin1Char('\t');
        appendBlock(out, row);
    }
}

// Each byte counts as two digits and a space. A 4-byte pattern row gives 10 + 16 + 12 + 0 + 5 =
// 43, a palette row 75.
qsizetype HitListModel::rowTextCapacity() const
{
    // Offset, a CPU address with its bank, the bytes, a palette's name, the tabs and a line break.
    return 10 + 16 + 3 * qsizetype{stride_} + (palettes_ ? 32 : 0) + 5;
}

int HitListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    if (parent.isValid())
        return 0;
    return static_cast<int>(palettes_ ? paletteHits_.size() : offsets_.size());
}

int HitListModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The palette columns come last in Column, so leaving them out shifts no other column.
    return palettes_ ? 5 : 3;
}

QVariant HitListModel::data(const QModelIndex& index, int role) const
{
    // The column needs no check here, since text() returns an empty string for an unknown one.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return text(index.row(), index.column());
}

QVariant HitListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows get no header text from the model.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case OffsetColumn:
        return QStringLiteral("Offset");
    case CpuAddressColumn:
        return QStringLiteral("CPU address");
    case BytesColumn:
        return QStringLiteral("Bytes");
    case PaletteColumn:
        return QStringLiteral("Palette");
    case BlockColumn:
        return QStringLiteral("Block");
    default:
        return {};
    }
}
