#include "hitlistmodel.h"

#include "hextext.h"

#include <cstring>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

}  // namespace

void HitListModel::setPatternHits(std::span<const std::uint8_t> bytes, const InesHeader& header,
                                  std::vector<std::int32_t> offsets, std::int32_t length)
{
    beginResetModel();
    // Kept: the CPU column stays that of the bytes searched.
    header_ = header;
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
    header_ = header;
    palettes_ = true;
    offsets_.clear();
    paletteHits_ = std::move(hits);
    palettesSearched_ = palettes;
    stride_ = 4;
    matched_.assign(paletteHits_.size() * static_cast<std::size_t>(stride_), 0);
    std::uint8_t* out = matched_.data();
    for (const PaletteHit& hit : paletteHits_) {
        std::memcpy(out, bytes.data() + hit.offset, static_cast<std::size_t>(hit.length));
        out += stride_;
    }
    endResetModel();
}

void HitListModel::clear()
{
    beginResetModel();
    header_ = InesHeader{};
    palettes_ = false;
    offsets_.clear();
    paletteHits_.clear();
    matched_.clear();
    stride_ = 0;
    endResetModel();
}

std::int32_t HitListModel::offsetAt(int row) const
{
    const auto r = static_cast<std::size_t>(row);
    return palettes_ ? paletteHits_[r].offset : offsets_[r];
}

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
        return cpuAddressText(header_, offsetAt(row)).value_or(QString());
    case BytesColumn: {
        const qsizetype length = lengthAt(row);
        const std::uint8_t* matched = matched_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride_);
        QString out(3 * length - 1, QLatin1Char(' '));
        for (qsizetype i = 0; i < length; ++i) {
            out[3 * i] = QLatin1Char(HexDigits[matched[i] >> 4]);
            out[3 * i + 1] = QLatin1Char(HexDigits[matched[i] & 0x0F]);
        }
        return out;
    }
    case PaletteColumn:
        return palettes_ ? paletteHits_[static_cast<std::size_t>(row)].name : QString();
    case BlockColumn:
        return palettes_ ? QStringLiteral("%1 of %2").arg(paletteHits_[static_cast<std::size_t>(row)].block).arg(palettesSearched_)
                         : QString();
    default:
        return {};
    }
}

QString HitListModel::rowText(int row) const
{
    QString line = text(row, OffsetColumn);
    for (int column = CpuAddressColumn; column < columnCount(); ++column)
        line += QLatin1Char('\t') + text(row, column);
    return line;
}

int HitListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return static_cast<int>(palettes_ ? paletteHits_.size() : offsets_.size());
}

int HitListModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return palettes_ ? 5 : 3;
}

QVariant HitListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return text(index.row(), index.column());
}

QVariant HitListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
