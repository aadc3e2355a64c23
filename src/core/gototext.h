#pragma once

#include "ines.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

// The offset typed into the go-to box: hex digits, with "0x" or "&H" in front
// or nothing. The prefixes are matched exactly as written: "&h" and "0X" are
// not prefixes, so the text is refused. Blanks anywhere make the text invalid.
// Nothing when the text is malformed or its value does not fit 32 bits.
std::optional<std::uint32_t> parseGotoText(const QString& typed);

// Where a go-to text leads, or why it leads nowhere.
struct GotoTarget {
    enum class Status {
        Ok,
        InvalidAddress,       // malformed, or an offset past the buffer
        NoHeader,             // a CPU address in a file with no valid header
        PrgSizeUnknown,       // the header gives no usable PRG size
        OutsideCpuWindow,     // an address below $8000
        BankNeeded,           // "$XXXX" alone with more than 32 KiB of PRG, on an assumed layout
        SwitchableWindow,     // "$XXXX" alone in a switchable window of the mapper's layout
        NoSuchBank,           // the bank form names a bank past the PRG
        BankNotInWindow,      // the bank form names a fixed window that holds another bank
        CodeNeedsHeader,      // a Game Genie code in a file with no valid header
        CodeInSwitchableBank, // a six-letter code whose address lies in a switchable window
        NoCompareMatch,       // no byte the code may mean equals its compare value
    };
    Status status = Status::InvalidAddress;
    std::int32_t offset = 0;  // Status::Ok
    QString bank;             // Status::NoSuchBank: the bank as typed, upper case
    // SwitchableWindow, BankNotInWindow: the window; NoCompareMatch: the code's address and compare value.
    std::uint32_t address = 0;
    std::uint32_t windowStart = 0;
    std::uint32_t windowLast = 0;
    std::int64_t bankSize = 0;
    std::int32_t namedBank = 0;
    std::int32_t windowBank = 0;
    std::uint8_t compare = 0;

    bool ok() const { return status == Status::Ok; }
};

// Resolves a go-to text in bytes, with header parsed from them. Besides an
// offset, it takes a CPU address of the PRG ROM as the mapper's usual layout
// shows it (cpumap.h), $8000 to $FFFF, 1 to 4 hex digits in either case:
// "$8BB3" where the address lies in a fixed window or the PRG has no banks
// (16 KiB of PRG appear twice, $C123 is $8123); "03:$8BB3", a bank in the
// mapper's bank size and an address in a window that can hold it (without
// banks, a 16 KiB unit of the PRG and an address taken within 16 KiB). And a
// Game Genie code, which leads to the byte it changes; a text that also reads
// as an offset in the file is that offset.
GotoTarget resolveGotoText(const QString& typed, const InesHeader& header, std::span<const std::uint8_t> bytes);

// The message telling the user why a go-to text was refused; empty for Status::Ok.
QString gotoRefusalText(const GotoTarget& target);
