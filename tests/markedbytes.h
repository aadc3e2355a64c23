#pragma once

// Byte texts for search tables: "0F ^0F 0F" is the bytes, each ^ marking a
// place where a hit is expected, so a row reads like the data it searches.

#include "patternsearch.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace markedbytes {

struct Marked {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> marks;  // ascending
};

inline Marked parse(const QString& bytesText)
{
    Marked m;
    for (QString item : bytesText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (item.startsWith(QLatin1Char('^'))) {
            m.marks.push_back(static_cast<std::int32_t>(m.bytes.size()));
            item.remove(0, 1);
        }
        m.bytes.push_back(static_cast<std::uint8_t>(item.toUInt(nullptr, 16)));
    }
    return m;
}

// A pattern as the pattern box would show it: "0F ?? 27".
inline QString patternText(const BytePattern& pattern)
{
    QStringList items;
    for (std::int32_t i = 0; i < pattern.size(); ++i) {
        const PatternItem item = pattern.item(i);
        items << (item ? QStringLiteral("%1").arg(*item, 2, 16, QLatin1Char('0')).toUpper() : QStringLiteral("??"));
    }
    return items.join(QLatin1Char(' '));
}

}  // namespace markedbytes
