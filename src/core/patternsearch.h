#pragma once

// Byte patterns with wildcards, and finding them in the buffer: the next or
// previous hit from a start, or every hit in order up to a listing cap.

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A byte the pattern wants at that place, or nothing for a wildcard that takes any byte.
using PatternItem = std::optional<std::uint8_t>;

inline constexpr std::int32_t MaxPatternLength = 32;

// A list longer than this would only be scrolled past; the count line says so.
inline constexpr std::size_t MaxListedHits = 100000;

class BytePattern {
public:
    // 1 to MaxPatternLength items, at least one of them a byte: a pattern of
    // wildcards only would hit everywhere. Nothing for anything else.
    static std::optional<BytePattern> fromItems(std::span<const PatternItem> items);

    std::int32_t size() const { return size_; }
    PatternItem item(std::int32_t index) const;

    // True when the pattern stands at offset with all of it inside bytes.
    bool matchesAt(std::span<const std::uint8_t> bytes, std::int64_t offset) const;

    friend bool operator==(const BytePattern&, const BytePattern&) = default;

private:
    BytePattern() = default;

    std::array<std::uint8_t, MaxPatternLength> values_{};  // 0 under a wildcard
    std::array<std::uint8_t, MaxPatternLength> masks_{};   // 0xFF for a byte, 0 for a wildcard
    std::int32_t size_ = 0;
    // The first and last byte items: the scan tests these two before the rest.
    std::int32_t firstByte_ = 0;
    std::int32_t lastByte_ = 0;

    friend class PatternScanner;
};

// The Find All pattern box: items separated by blanks (spaces or tabs; blanks
// before the first item and after the last are ignored), each one or two hex
// digits in either case ("F" is 0F) or "?" / "??" for any byte. Nothing when
// malformed, empty, longer than MaxPatternLength or of wildcards only.
std::optional<BytePattern> parsePattern(QStringView text);

// What the find dialog and Find All say of a pattern that is no pattern.
inline const QString InvalidPatternMessage = QStringLiteral("Invalid search criteria.");

// The first hit at or after start. A hit may end at the buffer's last byte;
// a start outside the buffer finds nothing.
std::optional<std::int32_t> findNext(std::span<const std::uint8_t> bytes, const BytePattern& pattern,
                                     std::int64_t start);

// The last hit that begins at or before start; a start outside the buffer finds nothing.
std::optional<std::int32_t> findPrevious(std::span<const std::uint8_t> bytes, const BytePattern& pattern,
                                         std::int64_t start);

struct PatternHits {
    std::vector<std::int32_t> offsets;  // ascending; hits may overlap
    bool more = false;                  // hits past the cap were left out
};

// Every hit in offset order, at most cap of them.
PatternHits findAll(std::span<const std::uint8_t> bytes, const BytePattern& pattern,
                    std::size_t cap = MaxListedHits);

// The line above a list of hits: "No hits", "1 hit", "N hits", or past the cap
// "More than 100,000 hits; the first 100,000 are listed".
QString hitCountText(std::size_t listed, bool more);
