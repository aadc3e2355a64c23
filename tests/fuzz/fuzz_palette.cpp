// Any palette file: exactly 192 bytes fill the table record by record; any
// other size leaves it alone with one message.
#include "colortable.h"
#include "fuzzsupport.h"
#include "prompts.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// Answers for a user who backs out of everything, so no run waits for a dialog; only the messages
// are counted.
class CountingPrompts : public UserPrompts {
public:
    int messages = 0;
    void showMessage(const QString&, const QString&, Icon) override { ++messages; }
    int ask(const QString&, const QString&, Icon, const QList<Button>&, int, int escapeButton) override
    {
        return escapeButton;
    }
    QString inputBox(const QString&, const QString&) override { return {}; }
    std::optional<QString> chooseFileToOpen() override { return std::nullopt; }
    std::optional<QString> chooseFileToRead(const QString&, const QStringList&) override { return std::nullopt; }
    std::optional<QString> chooseFileToWrite(const QString&, const QStringList&, const QString&) override
    {
        return std::nullopt;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Named once per process, with the process id in it, so that fuzzers running side by side do
    // not overwrite each other's file.
    static const QString path = QStringLiteral("/tmp/chromawick-fuzz-%1.pal").arg(getpid());
    {
        // The inner scope closes the file, which flushes it, before loadPaletteFile opens it by
        // its path.
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    ColorTable colors;
    // A known value in every entry shows afterwards whether a refused file changed any of them.
    colors.fill(0xABCDEF);
    CountingPrompts prompts;
    loadPaletteFile(path, colors, prompts);

    if (size == PaletteFileSize) {
        check(prompts.messages == 0);
        // The first byte of a record is the lowest one of the colour: 10 20 30 in hex gives
        // 0x302010.
        for (std::size_t k = 0; k < colors.size(); ++k)
            check(colors[k] == (data[3 * k] | data[3 * k + 1] << 8 | static_cast<std::uint32_t>(data[3 * k + 2]) << 16));
    } else {
        check(prompts.messages == 1);
        for (std::uint32_t c : colors)
            check(c == 0xABCDEF);
    }
    return 0;
}
