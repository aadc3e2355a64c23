#pragma once

#include "cpumap.h"
#include "ines.h"
#include "palettedump.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <span>
#include <vector>

// The rows of the Find All list: offset, CPU address, the bytes that matched
// and, for a palette search's hits, which palettes and the size of their
// block. A row keeps its bytes as they
// were when searched; the list changes only when it is given new hits. Texts
// are made when asked for, so a list of 100,000 rows is filled at once.
class HitListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { OffsetColumn, CpuAddressColumn, BytesColumn, PaletteColumn, BlockColumn };

    using QAbstractTableModel::QAbstractTableModel;

    // The hits of a pattern of length items at offsets (ascending) in bytes.
    void setPatternHits(std::span<const std::uint8_t> bytes, const InesHeader& header, std::vector<std::int32_t> offsets,
                        std::int32_t length);
    // A palette search's hits in bytes, with the columns naming each row's
    // palettes and its block, "3 of palettes".
    void setPaletteHits(std::span<const std::uint8_t> bytes, const InesHeader& header, std::vector<PaletteHit> hits,
                        std::int32_t palettes);
    void clear();

    bool hasPaletteColumn() const { return palettes_; }
    std::int32_t offsetAt(int row) const;
    QString text(int row, int column) const;
    // Every column of the row, separated by tabs; an empty column stays an empty field.
    QString rowText(int row) const;
    // rowText(row) appended to out, with no string made on the way for the
    // offset and the bytes: copying 100,000 rows makes one string.
    void appendRowText(QString& out, int row) const;
    // A generous guess of a row's length, to reserve the copied text at once.
    qsizetype rowTextCapacity() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::int32_t lengthAt(int row) const;
    void appendBytes(QString& out, int row) const;
    void appendBlock(QString& out, int row) const;

    CpuMap cpuMap_{InesHeader{}};  // of the header of the bytes searched
    bool palettes_ = false;
    std::vector<std::int32_t> offsets_;       // a pattern's rows
    std::vector<PaletteHit> paletteHits_;     // a palette search's rows
    std::int32_t palettesSearched_ = 0;       // the "of" of its Block column
    std::int32_t stride_ = 0;                 // bytes kept a row
    std::vector<std::uint8_t> matched_;       // stride_ bytes a row, as found
};
