// Colour table files of every format, told by their content, and the command
// that reads one through the prompts.
#include "colortablebytes.h"
#include "colortablecommands.h"
#include "colortablefile.h"
#include "fakeprompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <vector>

namespace {

using Message = FakePrompts::Message;
using namespace colortablebytes;

// The bare reason, as readColorTableFile returns it. The rows of command_data spell out the longer
// text shown to the user, with "The color table could not be read: " in front.
const QString Unknown = QStringLiteral("it is not a color table this program knows.");

}  // namespace

// read() hands bytes straight to the parser and covers the formats; command() goes through a real
// file and FakePrompts, and covers what surrounds the parsing.
class TestColorTableFile : public QObject {
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");  // empty: the table of colorOf
        QTest::newRow(".pal of 192 bytes") << rgb(64) << QString();
        // 192 + 1344 = 1536 bytes. The filler makes the other 448 records 0x111111, so the
        // expected table can come only from the first 64.
        QTest::newRow(".pal of 1,536 bytes: the plain colours") << rgb(64) + QByteArray(1344, '\x11') << QString();
        QTest::newRow(".pal of 191 bytes") << rgb(64).left(191) << Unknown;
        QTest::newRow(".pal with a trailing byte") << rgb(64) + '\0' << Unknown;
        QTest::newRow(".pal of 1,537 bytes") << rgb(512) + '\0' << Unknown;
        QTest::newRow("ACT of 768 bytes") << rgb(256) << QString();
        QTest::newRow("ACT of 772 bytes, 256 colours") << act772(256) << QString();
        QTest::newRow("ACT of 772 bytes, 64 colours") << act772(64) << QString();
        // A known format with too few colours gets a reason with its count, unlike content that is
        // not recognised.
        QTest::newRow("ACT of 772 bytes, 16 colours") << act772(16)
                                                     << QStringLiteral("it has 16 colors; 64 are needed.");
        // 768 bytes of colours hold 256 records, so a count of 257 contradicts the file itself and
        // makes it unknown, not short of colours.
        QTest::newRow("ACT of 772 bytes, a count past 256") << act772(257) << Unknown;
        QTest::newRow("empty") << QByteArray() << Unknown;
        QTest::newRow("GPL of 64") << gpl(64) << QString();
        QTest::newRow("GPL without header lines") << gpl(64, {}) << QString();
        QTest::newRow("GPL with comments and blank lines")
            << "GIMP Palette\n# made by hand\n\nName: x\n" + colorLines(30, true) + "# half way\n\n" +
                   colorLines(64, true).mid(colorLines(30, true).size())
            << QString();
        QTest::newRow("GPL, Windows line ends") << gpl(64).replace("\n", "\r\n") << QString();
        // The mark takes three bytes, so the header is found only if they are skipped first.
        QTest::newRow("GPL with a byte order mark") << "\xEF\xBB\xBF" + gpl(64) << QString();
        QTest::newRow("GPL of 256: the first 64") << "GIMP Palette\n" + colorLines(64, true) + colorLines(192, true)
                                                  << QString();
        QTest::newRow("GPL of 63") << gpl(63) << QStringLiteral("it has 63 colors; 64 are needed.");
        // The header alone identifies the format, so the reason counts 0 colors, where an empty
        // file is unknown.
        QTest::newRow("GPL of none") << gpl(0) << QStringLiteral("it has 0 colors; 64 are needed.");
        // The bad line follows 64 good ones: lines past those needed are still checked.
        QTest::newRow("GPL with a bad line") << gpl(64) + "12 34\n" << Unknown;
        // 74 good lines surround the bad one, so the refusal cannot come from a shortage of
        // colours.
        QTest::newRow("GPL with a value past 255") << gpl(10) + "256 0 0\n" + colorLines(64, true) << Unknown;
        QTest::newRow("GPL with a negative value") << gpl(10) + "-1 0 0\n" + colorLines(64, true) << Unknown;
        QTest::newRow("lower-case GIMP header") << "gimp palette\n" + colorLines(64, true) << Unknown;
        QTest::newRow("JASC-PAL of 64") << jasc(64, 64) << QString();
        QTest::newRow("JASC-PAL of 256: the first 64") << "JASC-PAL\n0100\n256\n" + colorLines(64, false) +
                                                              colorLines(192, false)
                                                       << QString();
        QTest::newRow("JASC-PAL of 16") << jasc(16, 16) << QStringLiteral("it has 16 colors; 64 are needed.");
        QTest::newRow("JASC-PAL with fewer lines than its count") << jasc(63, 64) << Unknown;
        // The 64 colours needed are there, yet the count has to match the lines exactly.
        QTest::newRow("JASC-PAL with more lines than its count") << jasc(65, 64) << Unknown;
        QTest::newRow("JASC-PAL of another version") << QByteArray(jasc(64, 64)).replace("0100", "0200") << Unknown;
        // The text replaced must occur in what jasc writes; otherwise the file stays valid and
        // this row fails.
        QTest::newRow("JASC-PAL with a name on a line") << jasc(64, 64).replace("0 1\t255", "0 1\t255 x") << Unknown;
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const std::vector<std::uint8_t> bytes(file.begin(), file.end());
        const ColorTableRead read = readColorTableFile(bytes);
        QCOMPARE(read.reason, reason);
        // A result holds either a table or a reason: an empty reason goes with a table, any other
        // with none.
        QCOMPARE(read.table.has_value(), reason.isEmpty());
        if (read.table)
            QCOMPARE(*read.table, expectedTable());
    }

    // The command: its dialog, the table read, every refusal as one error box.
    void command_data()
    {
        // Contents travel as hex, which keeps binary bytes intact in a QString and cannot be
        // mistaken for "-" or a name in angle brackets.
        QTest::addColumn<QString>("file");  // "-": cancelled; "<folder>", "<missing>", "<huge>"; else contents
        QTest::addColumn<QString>("text");  // the error's text; empty: read
        QTest::newRow("a .pal") << QString::fromLatin1(rgb(64).toHex()) << QString();
        QTest::newRow("a GPL") << QString::fromLatin1(gpl(64).toHex()) << QString();
        QTest::newRow("cancelled") << "-" << QString();
        QTest::newRow("too few colours") << QString::fromLatin1(gpl(5).toHex())
                                         << "The color table could not be read: it has 5 colors; 64 are needed.";
        QTest::newRow("of no known kind") << QString::fromLatin1(QByteArray("hello").toHex())
                                          << "The color table could not be read: it is not a color table this program knows.";
        // The words after the colon are the Unix system's error text, so this row and the next
        // depend on the platform's wording.
        QTest::newRow("a folder") << "<folder>" << "The color table could not be read: Is a directory";
        QTest::newRow("a missing file") << "<missing>" << "The color table could not be read: No such file or directory";
        QTest::newRow("a file far too large")
            << "<huge>" << "The color table could not be read: it is not a color table this program knows.";
    }
    void command()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QTemporaryDir dir;
        FakePrompts prompts;
        const QString path = dir.filePath(QStringLiteral("table.pal"));
        if (file == QLatin1String("-")) {
            prompts.files.append(std::nullopt);
        } else if (file == QLatin1String("<folder>")) {
            prompts.files.append(dir.path());
        } else if (file == QLatin1String("<missing>")) {
            prompts.files.append(dir.filePath(QStringLiteral("missing.pal")));
        } else {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // resize() gives the file its length of 2,097,152 bytes without a buffer of that size
            // here.
            if (file == QLatin1String("<huge>"))
                QVERIFY(out.resize(2 * 1024 * 1024));
            else
                QVERIFY(out.write(QByteArray::fromHex(file.toLatin1())) >= 0);
            // Closed before the command opens the same path, so that everything written is on
            // disk.
            out.close();
            prompts.files.append(path);
        }
        const std::optional<ColorTable> table = chooseColorTable(prompts);
        // The list has one entry in every row: a refusal does not ask for another file.
        QCOMPARE(prompts.fileDialogs,
                 QStringList{QStringLiteral("Color Table|Color tables (*.pal *.act *.gpl);;All files (*)|")});
        // Cancelling has no error text either, so an empty text alone does not mean that a table
        // was read.
        const bool read = text.isEmpty() && file != QLatin1String("-");
        QCOMPARE(table.has_value(), read);
        if (table)
            QCOMPARE(*table, expectedTable());
        if (text.isEmpty()) {
            QVERIFY(prompts.messages.isEmpty());
        } else {
            const Message refused{text, QStringLiteral("Error"), UserPrompts::Icon::Error};
            // Comparing the whole list also catches a second box for the same refusal.
            QCOMPARE(prompts.messages, QList<Message>{refused});
        }
    }
};

QTEST_MAIN(TestColorTableFile)
#include "tst_colortablefile.moc"
