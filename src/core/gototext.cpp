/*
 * Turns typed text into a file offset, or into a refusal that carries the values its message
 * needs. The text is read as a CPU address, with or without a bank, if it has that form; otherwise
 * as a hex offset, and last as a Game Genie code. CPU addresses and codes both go through a CpuMap
 * built from the header, so they need a valid header and a known PRG size. gotoRefusalText then
 * words the refusal, reading for each status the fields that were filled in with it.
 */
#include "gototext.h"

#include "cpumap.h"
#include "gamegenie.h"
#include "hextext.h"

#include <algorithm>

namespace {

constexpr qsizetype MaxCpuDigits = 4;

GotoTarget refusal(GotoTarget::Status status)
{
    GotoTarget target;
    target.status = status;
    return target;
}

// Callers check the offset against the buffer's size first; the narrowing to 32 bits relies on
// that bound.
GotoTarget found(std::int64_t offset)
{
    GotoTarget target;
    target.status = GotoTarget::Status::Ok;
    target.offset = static_cast<std::int32_t>(offset);
    return target;
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

QString cpuText(std::uint32_t address)
{
    return cpuLocationText(CpuLocation{address, std::nullopt, false});
}

// "$" and 1 to 4 hex digits.
std::optional<std::uint32_t> parseCpuAddress(QStringView text)
{
    // The "$" is not counted: $8000 has four digits and passes, while $08000 has five and is
    // turned down, leading zero or not.
    if (!text.startsWith(u'$') || text.size() - 1 > MaxCpuDigits)
        return std::nullopt;
    return parseHexDigits(text.mid(1));
}

GotoTarget noMatch(const GameGenieCode& code)
{
    GotoTarget target = refusal(GotoTarget::Status::NoCompareMatch);
    target.address = code.address;
    target.compare = code.compare.value_or(0);
    return target;
}

// The byte a code changes: at a fixed or bankless address the one byte there,
// in a switchable window the first bank, in file order, whose byte there equals the compare value.
GotoTarget resolveCode(const GameGenieCode& code, const InesHeader& header, std::span<const std::uint8_t> bytes)
{
    if (!header.valid())
        return refusal(GotoTarget::Status::CodeNeedsHeader);
    if (!header.prg.known())
        return refusal(GotoTarget::Status::PrgSizeUnknown);
    const CpuMap map(header);
    // The bounds test comes first, so a byte past the buffer is never read. A code without a
    // compare value accepts whatever byte is there.
    const auto matches = [&](std::int32_t offset) {
        return static_cast<std::size_t>(offset) < bytes.size() &&
               (!code.compare || bytes[static_cast<std::size_t>(offset)] == *code.compare);
    };
    if (const std::optional<std::int32_t> offset = map.toOffset(code.address))
        return matches(*offset) ? found(*offset) : noMatch(code);
    // Several banks can show at this address, and six letters hold nothing to choose one by.
    if (!code.compare)
        return refusal(GotoTarget::Status::CodeInSwitchableBank);
    // With compare value $A9 and that byte in banks 3 and 5, bank 3 is the answer. A bank that
    // gives no offset for this address is passed over.
    for (std::int32_t bank = 0; bank < map.bankCount(); ++bank)
        if (const std::optional<std::int32_t> offset = map.toOffset(bank, code.address); offset && matches(*offset))
            return found(*offset);
    return noMatch(code);
}

}  // namespace

std::optional<std::uint32_t> parseGotoText(const QString& typed)
{
    QStringView digits(typed);
    // At most one prefix is dropped, in exactly this case: &H1F is read as 1F, but 0X1F keeps its
    // prefix.
    if (digits.startsWith(u"0x") || digits.startsWith(u"&H"))
        digits = digits.mid(2);
    return parseHexDigits(digits);
}

GotoTarget resolveGotoText(const QString& typed, const InesHeader& header, std::span<const std::uint8_t> bytes)
{
    const auto bufferSize = static_cast<std::int64_t>(bytes.size());
    const QStringView text(typed);
    // The first colon splits the text: 03:$8000 gives bank digits 03 and address $8000. A second
    // colon stays in the address part and spoils it.
    const qsizetype colon = text.indexOf(u':');
    const QStringView bankDigits = colon < 0 ? QStringView() : text.left(colon);
    const std::optional<std::uint32_t> address = parseCpuAddress(colon < 0 ? text : text.mid(colon + 1));
    // A bank too large for 32 bits is well formed, just not in any ROM.
    const bool bankWellFormed =
        colon < 0 || (!bankDigits.isEmpty() && std::all_of(bankDigits.begin(), bankDigits.end(), isHexDigit));
    if (!address || !bankWellFormed) {
        const std::optional<std::uint32_t> offset = parseGotoText(typed);
        // An offset past the end is not refused yet, as A and E are both hex digits and code
        // letters: AAEAAE is an offset in a buffer that reaches so far, and a code in a smaller
        // one.
        if (offset && *offset < bufferSize)
            return found(*offset);
        if (const std::optional<GameGenieCode> code = decodeGameGenie(text))
            return resolveCode(*code, header, bytes);
        return refusal(GotoTarget::Status::InvalidAddress);
    }

    if (!header.valid())
        return refusal(GotoTarget::Status::NoHeader);
    if (!header.prg.known())
        return refusal(GotoTarget::Status::PrgSizeUnknown);
    // Four digits reach no higher than $FFFF.
    if (*address < CpuWindowStart)
        return refusal(GotoTarget::Status::OutsideCpuWindow);
    const CpuMap map(header);
    // Only the refusals below read this, for the window's bounds and its fixed bank.
    const CpuMap::Window* window = map.windowAt(*address);
    std::optional<std::int32_t> offset;
    if (colon < 0) {
        offset = map.toOffset(*address);
        // Must come before the general refusal: both cases lack an offset, but here the message
        // asks for a 16 KiB bank rather than describing a window.
        if (!offset && map.assumed())
            return refusal(GotoTarget::Status::BankNeeded);
        if (!offset) {
            GotoTarget target = refusal(GotoTarget::Status::SwitchableWindow);
            target.windowStart = window->start;
            target.windowLast = window->last();
            target.bankSize = map.bankSize();
            return target;
        }
    } else {
        const std::optional<std::uint32_t> bank = parseHexDigits(bankDigits);
        // Without banks the PRG is counted in 16 KiB units, so 32 KiB has banks 0 and 1, and
        // 02:$8000 is refused.
        const std::int64_t banks = map.hasBanks() ? map.bankCount() : header.prg.size() / PrgUnit;
        // The digits are known to be hex, so a missing bank means a number too large. Comparing in
        // 64 bits keeps a bank like FFFFFFFF from turning negative, and the cast further down
        // happens only after this check.
        if (!bank || std::int64_t{*bank} >= banks) {
            GotoTarget target = refusal(GotoTarget::Status::NoSuchBank);
            // Kept as text, since the number may not have fitted: 1ff is reported as 1FF.
            target.bank = bankDigits.toString().toUpper();
            return target;
        }
        offset = map.toOffset(static_cast<std::int32_t>(*bank), *address);
        // The bank exists, but the window at this address cannot show it.
        if (!offset) {
            GotoTarget target = refusal(GotoTarget::Status::BankNotInWindow);
            target.address = *address;
            target.namedBank = static_cast<std::int32_t>(*bank);
            target.windowStart = window->start;
            target.windowLast = window->last();
            target.windowBank = window->fixedBank.value_or(0);
            return target;
        }
    }
    // The header was read from these bytes, so its PRG lies inside them.
    if (*offset >= bufferSize)
        return refusal(GotoTarget::Status::InvalidAddress);
    return found(*offset);
}

QString gotoRefusalText(const GotoTarget& target)
{
    switch (target.status) {
    case GotoTarget::Status::Ok:
        return {};
    case GotoTarget::Status::InvalidAddress:
        return QStringLiteral("Invalid address!");
    case GotoTarget::Status::NoHeader:
        return QStringLiteral("The file has no iNES header, so it has no CPU addresses.");
    case GotoTarget::Status::PrgSizeUnknown:
        return QStringLiteral("The header does not give the program ROM's size, so it has no CPU addresses.");
    case GotoTarget::Status::OutsideCpuWindow:
        return QStringLiteral("CPU addresses of the program ROM run from $8000 to $FFFF.");
    case GotoTarget::Status::BankNeeded:
        return QStringLiteral("This ROM has more than 32 KiB of program ROM: name the 16 KiB bank, as in 03:$8000.");
    case GotoTarget::Status::SwitchableWindow:
        // The first arg fills %1 and %2 together, leaving %3 for the size: 8192 bytes read as 8
        // KiB.
        return QStringLiteral("%1-%2 holds a switchable bank: name the %3 KiB bank, as in 03:$8000.")
            .arg(cpuText(target.windowStart), cpuText(target.windowLast))
            .arg(target.bankSize / 1024);
    case GotoTarget::Status::NoSuchBank:
        return QStringLiteral("The ROM has no program bank %1.").arg(target.bank);
    case GotoTarget::Status::BankNotInWindow:
        return QStringLiteral("Bank %1 cannot be at %2: %3-%4 holds bank %5.")
            .arg(bankCaption(target.namedBank), cpuText(target.address), cpuText(target.windowStart),
                 cpuText(target.windowLast), bankCaption(target.windowBank));
    case GotoTarget::Status::CodeNeedsHeader:
        return gameGenieNeedsHeaderText();
    case GotoTarget::Status::CodeInSwitchableBank:
        return QStringLiteral("The Game Genie code's address lies in a switchable bank; an 8-letter code names "
                              "its byte by the compare value.");
    case GotoTarget::Status::NoCompareMatch:
        return QStringLiteral("No byte of the ROM matches the code's compare value %1 at %2.")
            .arg(byteCaption(target.compare), cpuText(target.address));
    }
    // Each case above returns, so this serves only a status that is none of them.
    return {};
}
