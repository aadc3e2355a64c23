#pragma once

#include "ines.h"

#include <QString>

#include <cstdint>
#include <optional>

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
        BankNeeded,           // "$XXXX" alone with more than 32 KiB of PRG
        NoSuchBank,           // the bank form names a bank past the PRG
    };
    Status status = Status::InvalidAddress;
    std::int32_t offset = 0;  // Status::Ok
    QString bank;             // Status::NoSuchBank: the bank as typed, upper case

    bool ok() const { return status == Status::Ok; }
};

// Resolves a go-to text in a buffer of bufferSize bytes with header parsed
// from it. Besides an offset, it takes a CPU address of the PRG ROM: "$8BB3"
// (1 to 4 hex digits, either case) while PRG is at most 32 KiB, where a PRG of
// 16 KiB appears twice ($C123 is $8123), or a 16 KiB bank and an address in
// it, "03:$8BB3", for any PRG size. CPU addresses run from $8000 to $FFFF.
GotoTarget resolveGotoText(const QString& typed, const InesHeader& header, std::int32_t bufferSize);

// The message telling the user why a go-to text was refused; empty for Status::Ok.
QString gotoRefusalText(const GotoTarget& target);
