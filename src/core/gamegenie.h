#pragma once

// Game Genie codes for the NES: six letters set the byte the CPU reads at an
// address of $8000-$FFFF to a value; eight letters do so only while the byte
// there equals a compare value, which tells apart the banks a switchable
// window may show.

#include "ines.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

class ChangeSet;

struct GameGenieCode {
    std::uint16_t address = 0x8000;       // $8000-$FFFF
    std::uint8_t value = 0;
    std::optional<std::uint8_t> compare;  // eight letters
    bool operator==(const GameGenieCode&) const = default;
};

// Six or eight of the letters A P Z L G I T Y E O X U K S V N, either case;
// the length alone tells the two forms apart. Nothing for any other text.
std::optional<GameGenieCode> decodeGameGenie(QStringView text);
// The code in capitals: eight letters when it has a compare value.
QString encodeGameGenie(const GameGenieCode& code);

// Why codes cannot be made or followed in a file without a header.
QString gameGenieNeedsHeaderText();

// What Edit > Copy Game Genie Codes copies: a line for each changed byte of PRG
// ROM, in offset order, "code<TAB>CPU address<TAB>offset". A byte in a fixed
// window, or of PRG without banks, takes six letters; one in a switchable
// window eight, its baseline byte the compare value. 16 KiB of PRG without
// banks is read at $8000 and again at $C000, so its bytes take a line for each.
// Bytes past the baseline's end have nothing to compare and are left out.
struct GameGenieLines {
    enum class Status { Ok, NoHeader, NoChangedPrg };
    Status status = Status::Ok;
    QString text;  // Ok: the lines, each ending with a line break
};
GameGenieLines gameGenieCodeLines(const InesHeader& header, std::span<const std::uint8_t> bytes,
                                  const ChangeSet& changes);
