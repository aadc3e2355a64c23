/*
 * Checks the page of 160 cells that shows a ROM buffer as colour numbers, along with the hex
 * formatting and the parsing of a typed offset. Test rows write buffers as hex text;
 * buildPageView() turns buffer, start offset and options into cells and offset lines, which are
 * compared as joined captions or field by field. A byte up to 3F counts as a colour, and with the
 * hiding option on it must also belong to a run of at least four. showsColor() answers the same
 * question for a single byte and is held to agree with the page.
 */
#include "gototext.h"
#include "hextext.h"
#include "pagemodel.h"
#include "testfiles.h"

#include <QTest>

namespace {

// "01 02 FF" -> a buffer of those bytes; "0F*200" -> 200 bytes of 0F.
RomBuffer bufferOf(const QString& bytesText)
{
    // The parsed bytes are copied into a ByteVector, so the buffer does not depend on this local
    // array.
    const QByteArray bytes = testsupport::bytesOf(bytesText);
    RomBuffer buffer;
    buffer.replace(ByteVector(bytes.begin(), bytes.end()));
    return buffer;
}

// Distinct colours so a test sees which entry painted a cell.
ColorTable testColors()
{
    ColorTable t;
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = 0x010101u * static_cast<std::uint32_t>(i + 1);
    return t;
}

// The count must not exceed the cells of a page, as nothing here checks it.
QString captionsOf(const PageView& view, int count)
{
    QStringList out;
    for (int k = 0; k < count; ++k)
        out << view.cells[k].caption;
    return out.join(QLatin1Char(' '));
}

}  // namespace

class TestPageModel : public QObject {
    Q_OBJECT

private slots:
    void padHexWidths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one digit to two") << "A" << 2 << "0A";
        QTest::newRow("already wide") << "3F" << 2 << "3F";
        QTest::newRow("empty") << "" << 2 << "00";
        QTest::newRow("offset") << "1A2B" << 8 << "00001A2B";
        // The width is a minimum, so digits are added in front but never dropped. Zero and
        // negative widths therefore leave the text as it is.
        QTest::newRow("longer is never cut") << "123456789" << 8 << "123456789";
        QTest::newRow("width 0") << "ABC" << 0 << "ABC";
        QTest::newRow("negative width") << "ABC" << -3 << "ABC";
    }
    void padHexWidths()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(padHex(text, static_cast<std::int16_t>(width)), expected);
    }

    void hex_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("160") << qint64(160) << "A0";
        QTest::newRow("upper case") << qint64(0x1A2B) << "1A2B";
        QTest::newRow("-1 as two's complement") << qint64(-1) << "FFFFFFFF";
    }
    void hex()
    {
        QFETCH(qint64, value);
        QFETCH(QString, expected);
        // The column is 64 bits wide, and the cast brings -1 to a 32-bit value, which is why eight
        // F digits are expected and not sixteen.
        QCOMPARE(hexText(static_cast<std::int32_t>(value)), expected);
    }

    // Captions of the first cells for a buffer, a start and the option.
    void cells_data()
    {
        QTest::addColumn<QString>("buffer");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QString>("captions");
        QTest::newRow("run of 3 hidden, run of 4 shown")
            << "01 02 03 FF 05 06 07 08" << 0 << true << "X X X X 05 06 07 08";
        QTest::newRow("option off shows every colour number")
            << "01 02 03 FF 05 06 07 08" << 0 << false << "01 02 03 X 05 06 07 08";
        QTest::newRow("four bytes alone, then past the end")
            << "0F 0F 0F 0F" << 0 << true << "0F 0F 0F 0F X";
        QTest::newRow("three colour numbers hidden") << "01 02 03" << 0 << true << "X X X";
        QTest::newRow("three colour numbers shown with option off") << "01 02 03" << 0 << false << "01 02 03";
        QTest::newRow("3F is a colour, 40 is not") << "3F 40" << 0 << false << "3F X";
        QTest::newRow("single digit is widened") << "05" << 0 << false << "05";
        // The page opens on 03 at offset 3. The run 01 to 04 counts as four although two of its
        // bytes lie before the page, so 03 and 04 show; then come FF and the end of the buffer.
        QTest::newRow("a run before the start still counts")
            << "FF 01 02 03 04 FF" << 3 << true << "03 04 X X";
        // The byte 04 in the middle has three colour numbers on either side, the farthest distance
        // at which a neighbour can still complete a run of four.
        QTest::newRow("a run is counted three back and three forward")
            << "FF 01 02 03 04 05 06 07 FF" << 0 << true << "X 01 02 03 04 05 06 07 X";
        // Cell 1 would stand for offset 0, which does hold a colour number, yet it must stay
        // unfilled. That is why cells() skips the comparison with showsColor() for a negative
        // start.
        QTest::newRow("below zero everything is unfilled") << "0F*200" << -1 << false << "X X X";
    }
    void cells()
    {
        QFETCH(QString, buffer);
        QFETCH(int, start);
        QFETCH(bool, hide);
        QFETCH(QString, captions);
        const RomBuffer bytes = bufferOf(buffer);
        const PageView view = buildPageView(bytes, testColors(), hide, start);
        // The expected text also sets how many cells are compared: one more than its blanks, so "X
        // X X" checks three.
        QCOMPARE(captionsOf(view, int(captions.count(QLatin1Char(' '))) + 1), captions);
        // One byte's test gives what its cell shows, past the end too; a page
        // that starts below 0 is unfilled whole.
        for (int k = 0; k < int(PageCellCount) && start >= 0; ++k)
            QCOMPARE(showsColor(bytes, std::int64_t{start} + k, hide), view.cells[k].color);
    }

    // A ROM header's 16 bytes, of which all but the magic's first three are colour numbers.
    void headerCells_data()
    {
        QTest::addColumn<QString>("buffer");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<int>("headerLength");
        QTest::addColumn<QString>("captions");
        // Bytes 3 to 15 are all colour numbers. Followed by 01 02 03 they would form a run of 16
        // if the header did not break it.
        const QString header = QStringLiteral("4E 45 53 1A 02 01 01 00 00*8 ");
        QTest::newRow("header drawn as X")
            << header + "0F 0F 0F 0F" << 0 << true << 16 << "X X X X X X X X X X X X X X X X 0F 0F 0F 0F";
        // The page starts at offset 12, so its first four cells are the header's last four bytes.
        // The three bytes after the header are too short a run of their own.
        QTest::newRow("header bytes make no run with the bytes after it")
            << header + "01 02 03 FF" << 12 << true << 16 << "X X X X X X X X";
        // Here the header is off the page, but counting backwards from offset 16 must still stop
        // at its end.
        QTest::newRow("nor across a page that starts after the header")
            << header + "01 02 03 FF" << 16 << true << 16 << "X X X X";
        QTest::newRow("a run of four right after the header")
            << header + "01 02 03 04 FF" << 16 << true << 16 << "01 02 03 04 X";
        QTest::newRow("option off: the header by the plain rule")
            << header + "01 02 03 FF" << 0 << false << 16
            << "X X X 1A 02 01 01 00 00 00 00 00 00 00 00 00 01 02 03 X";
        // With a header length of 0, the zeros at 12 to 15 join 01 02 03 in one run, and all seven
        // show.
        QTest::newRow("no header: its bytes are plain bytes")
            << header + "01 02 03 FF" << 12 << true << 0 << "00 00 00 00 01 02 03 X";
    }
    void headerCells()
    {
        QFETCH(QString, buffer);
        QFETCH(int, start);
        QFETCH(bool, hide);
        QFETCH(int, headerLength);
        QFETCH(QString, captions);
        const RomBuffer bytes = bufferOf(buffer);
        // The header length shapes the page and the single-byte test alike, so both must be given
        // the same value.
        const PageView view = buildPageView(bytes, testColors(), hide, start, headerLength);
        QCOMPARE(captionsOf(view, int(captions.count(QLatin1Char(' '))) + 1), captions);
        // No guard for a negative start is needed here, since the starts in the table are 0, 12
        // and 16.
        for (int k = 0; k < int(PageCellCount); ++k)
            QCOMPARE(showsColor(bytes, std::int64_t{start} + k, hide, headerLength), view.cells[k].color);
        // Drawn as "X", the header stays selectable like any byte.
        QCOMPARE(view.cells[0].tag, hexText(std::uint32_t(start)));
        QVERIFY(view.cells[0].filled);
    }

    void fullPageOfOneColour()
    {
        // 200 bytes cover the page's 160 cells with some to spare, so no cell is left unfilled.
        const PageView view = buildPageView(bufferOf("0F*200"), testColors(), true, 0);
        for (int k = 0; k < 160; ++k) {
            const PageCell& cell = view.cells[k];
            QVERIFY(cell.filled);
            QCOMPARE(cell.caption, QStringLiteral("0F"));
            QCOMPARE(cell.back, testColors()[0x0F]);
            QCOMPARE(cell.fore, White);
            QCOMPARE(cell.tag, hexText(std::uint32_t(k)));
        }
        for (int r = 0; r < 10; ++r) {
            QCOMPARE(view.lines[r].text, padHex(hexText(std::uint32_t(16 * r)), 8));
            QCOMPARE(view.lines[r].y, 32 * r);
        }
    }

    // The page edge at 160 never cuts a run: 158..161 are a run of four.
    void pageEdgeDoesNotCutRun()
    {
        // The first 158 bytes are FF, at offsets 0 to 157. Cells 158 and 159 show just two of the
        // run's four bytes, so buildPageView() has to look at 160 and 161 in the buffer, beyond
        // the page.
        RomBuffer buffer = bufferOf("FF*157 FF 01 02 03 04 FF");
        const PageView view = buildPageView(buffer, testColors(), true, 0);
        QCOMPARE(view.cells[157].caption, QStringLiteral("X"));
        QCOMPARE(view.cells[158].caption, QStringLiteral("01"));
        QCOMPARE(view.cells[159].caption, QStringLiteral("02"));
    }

    // Black text is expected on 20 and 30 alone; their neighbours 2F and 31 pin the rule to those
    // exact values, and 3D keeps white text.
    void textColour_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<uint>("fore");
        QTest::newRow("20") << 0x20 << uint(Black);
        QTest::newRow("30") << 0x30 << uint(Black);
        QTest::newRow("10") << 0x10 << uint(White);
        QTest::newRow("2F") << 0x2F << uint(White);
        QTest::newRow("31") << 0x31 << uint(White);
        QTest::newRow("3D") << 0x3D << uint(White);
    }
    void textColour()
    {
        QFETCH(int, value);
        QFETCH(uint, fore);
        RomBuffer buffer;
        buffer.replace({static_cast<std::uint8_t>(value)});
        // Hiding is off because a lone byte is no run of four and would show as X. The cell is
        // copied out, as the page it belongs to is gone after this statement.
        const PageCell cell = buildPageView(buffer, testColors(), false, 0).cells[0];
        QCOMPARE(cell.fore, std::uint32_t(fore));
        QCOMPARE(cell.back, testColors()[value]);
    }

    void offsetLinesAndTags_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("secondLine");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("firstTag");
        // The last line lies nine lines down: 0x123 + 0x90 = 0x1B3.
        QTest::newRow("odd start") << 0x123 << "00000123" << "00000133" << "000001B3" << "123";
        // Offsets wrap as 32-bit values: -1 prints as FFFFFFFF, and the next line is -1 + 16 = 15,
        // or 0F. The labels stay correct even though the page is unfilled.
        QTest::newRow("start -1") << -1 << "FFFFFFFF" << "0000000F" << "0000008F" << "FFFFFFFF";
        QTest::newRow("start 0") << 0 << "00000000" << "00000010" << "00000090" << "0";
    }
    void offsetLinesAndTags()
    {
        QFETCH(int, start);
        QFETCH(QString, firstLine);
        QFETCH(QString, secondLine);
        QFETCH(QString, lastLine);
        QFETCH(QString, firstTag);
        const PageView view = buildPageView(bufferOf("0F*1000"), testColors(), false, start);
        QCOMPARE(view.lines[0].text, firstLine);
        QCOMPARE(view.lines[1].text, secondLine);
        QCOMPARE(view.lines[9].text, lastLine);
        QCOMPARE(view.lines[9].y, 288);
        QCOMPARE(view.cells[0].tag, firstTag);
        QCOMPARE(view.cells[0].filled, start >= 0);
    }

    // Unfilled cells keep the reset look but stand for their own offset, so a
    // click on one never selects an offset inside the buffer it does not show.
    void unfilledCells()
    {
        // The empty buffer leaves the whole page unfilled, while the two-byte one leaves cells 2
        // to 159, next to filled ones.
        for (const QString& bytesText : {QString(), QStringLiteral("0F 0F")}) {
            const RomBuffer buffer = bufferOf(bytesText);
            const PageView view = buildPageView(buffer, testColors(), false, 0);
            for (int k = buffer.size(); k < 160; ++k) {
                const PageCell& cell = view.cells[k];
                QVERIFY(!cell.filled);
                QCOMPARE(cell.caption, QStringLiteral("X"));
                QCOMPARE(cell.back, Black);
                QCOMPARE(cell.fore, White);
                // The tag must follow the cell's position; a shared default such as 0 would point
                // back into the buffer.
                QCOMPARE(cell.tag, hexText(std::uint32_t(k)));
            }
        }
    }

    void gotoText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("offset");  // -1: refused
        // The expected offset is 64 bits wide so that it can hold FFFFFFFF and still leave -1 free
        // to mean refused.
        QTest::newRow("bare digits") << "1F40" << qint64(0x1F40);
        QTest::newRow("&H prefix") << "&H1F40" << qint64(0x1F40);
        QTest::newRow("0x prefix") << "0x1F41" << qint64(0x1F41);
        // Read as hex, with e as a digit and not an exponent: 3 * 256 + 14 * 16 + 7 = 999.
        QTest::newRow("lower-case digits") << "3e7" << qint64(999);
        QTest::newRow("zero") << "0" << qint64(0);
        // The limit is on the value, not on the number of digits; the row with 10000 zeros before
        // 1F takes this further.
        QTest::newRow("leading zeros") << "0000000000010" << qint64(16);
        QTest::newRow("largest 32-bit") << "FFFFFFFF" << qint64(0xFFFFFFFF);
        QTest::newRow("too large for 32 bits") << "123456789" << qint64(-1);
        // The two prefixes are case-sensitive, unlike the digits: &H and 0x are accepted, &h and
        // 0X are not.
        QTest::newRow("lower-case &h") << "&h10" << qint64(-1);
        QTest::newRow("upper-case 0X") << "0X10" << qint64(-1);
        QTest::newRow("not hex") << "1G" << qint64(-1);
        QTest::newRow("&H alone") << "&H" << qint64(-1);
        QTest::newRow("0x alone") << "0x" << qint64(-1);
        QTest::newRow("a blank") << " " << qint64(-1);
        QTest::newRow("blank among digits") << "1F 40" << qint64(-1);
        QTest::newRow("trailing blank") << "1F40 " << qint64(-1);
        QTest::newRow("sign") << "-1" << qint64(-1);
        // One prefix at most is taken off, so the second is left among the digits and makes the
        // text invalid.
        QTest::newRow("two prefixes") << "0x&H10" << qint64(-1);
        // A full-width 1 is a digit in Unicode, but not one of the characters accepted here.
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("\uFF11") << qint64(-1);
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("1\u00C4") << qint64(-1);
        QTest::newRow("plus sign") << "+10" << qint64(-1);
        QTest::newRow("&H with blank") << "&H 10" << qint64(-1);
        QTest::newRow("very long, leading zeros") << QString(10000, QLatin1Char('0')) + "1F" << qint64(0x1F);
        QTest::newRow("very long digits") << QString(10000, QLatin1Char('F')) << qint64(-1);
        QTest::newRow("very long junk") << QString(10000, QLatin1Char('z')) << qint64(-1);
    }
    void gotoText()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, offset);
        const auto parsed = parseGotoText(typed);
        // The match of refusal and -1 is settled first; the value is compared only when there is
        // one.
        QCOMPARE(parsed.has_value(), offset >= 0);
        if (parsed)
            QCOMPARE(qint64(*parsed), offset);
    }
};

// Creates a core application without a GUI, so the page is checked as plain data and no window is
// needed.
QTEST_GUILESS_MAIN(TestPageModel)
#include "tst_pagemodel.moc"
