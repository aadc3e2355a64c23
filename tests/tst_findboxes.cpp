/*
 * Checks the search for the next run of four bytes from a start offset, and the reading of typed
 * hex text, one box at a time and four together, into a byte pattern. Qt runs each test once for
 * every row its _data function adds. In the run search a row writes the buffer as hex text with ^
 * before the expected hit, so the bytes and the expected offset come out of one string. A missing
 * result is turned into -1 or an empty string, so that one comparison covers both hits and
 * refusals.
 */
#include "markedbytes.h"
#include "findboxes.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <vector>

using markedbytes::parse;

namespace {

RomBuffer bufferOf(const std::vector<std::uint8_t>& bytes)
{
    return RomBuffer(ByteVector(bytes.begin(), bytes.end()));
}

}  // namespace

class TestRunSearch : public QObject {
    Q_OBJECT

private slots:
    void find_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QString>("run");
        QTest::newRow("at offset 0") << "^01 02 03 04 05" << qint64(0) << "01 02 03 04";
        QTest::newRow("not from offset 1") << "01 02 03 04 05" << qint64(1) << "01 02 03 04";
        // Five equal bytes leave two places for the run, 0 and 1. From start 1 the hit is 1
        // itself, the last offset where four bytes still fit.
        QTest::newRow("overlapping: next one") << "0F ^0F 0F 0F 0F" << qint64(1) << "0F 0F 0F 0F";
        QTest::newRow("ends at the last byte") << "00 00 ^01 02 03 04" << qint64(0) << "01 02 03 04";
        // From offset 4 only three bytes are left, and the match at 0 lies before the start, so
        // nothing is found.
        QTest::newRow("start within the last three bytes") << "01 02 03 04 01 02 03" << qint64(4) << "01 02 03 04";
        QTest::newRow("first byte alone is not enough") << "01 02 03 05 ^01 02 03 04" << qint64(0) << "01 02 03 04";
        QTest::newRow("non-colour bytes") << "3F ^FF FF FF FF" << qint64(0) << "FF FF FF FF";
        QTest::newRow("start past the end") << "01 02 03 04" << qint64(9) << "01 02 03 04";
        // Cut to 32 bits this start would be 0 and would hit, so the row fails if the offset is
        // narrowed on the way.
        QTest::newRow("start past 32 bits") << "01 02 03 04" << qint64(0x100000000) << "01 02 03 04";
        QTest::newRow("start below zero") << "01 02 03 04" << qint64(-1) << "01 02 03 04";
        QTest::newRow("buffer shorter than the run") << "01 02 03" << qint64(0) << "01 02 03 04";
        QTest::newRow("empty buffer") << "" << qint64(0) << "00 00 00 00";
    }
    void find()
    {
        QFETCH(QString, bytes);
        QFETCH(qint64, start);
        QFETCH(QString, run);
        const markedbytes::Marked m = parse(bytes);
        const std::vector<std::uint8_t> r = parse(run).bytes;
        // The next line reads r[0] to r[3], so a row whose run has another length must stop here.
        QCOMPARE(r.size(), std::size_t(4));
        const std::array<PatternItem, 4> items{r[0], r[1], r[2], r[3]};
        // The find dialog's four bytes, as it searches them.
        const auto hit = findNext(bufferOf(m.bytes).span(), *BytePattern::fromItems(items), start);
        // Just the first mark counts. A row without ^ expects no hit.
        const qint64 expected = m.marks.empty() ? -1 : m.marks.front();
        QCOMPARE(hit.has_value() ? qint64(*hit) : qint64(-1), expected);
    }

    void findByte_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");  // -1: invalid
        QTest::newRow("3F") << "3F" << 0x3F;
        QTest::newRow("leading zero") << "03F" << 0x3F;
        QTest::newRow("two leading zeros") << "003F" << 0x3F;
        QTest::newRow("lower case") << "ff" << 0xFF;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("not hex") << "G1" << -1;
        QTest::newRow("above FF") << "100" << -1;
        QTest::newRow("blank") << " 3F" << -1;
        QTest::newRow("prefix") << "0x3F" << -1;
        QTest::newRow("sign") << "+3F" << -1;
        // The value decides, not the number of digits: twenty digits that come to 1 are accepted,
        // while twenty F digits are refused.
        QTest::newRow("many digits") << "00000000000000000001" << 1;
        QTest::newRow("huge") << "FFFFFFFFFFFFFFFFFFFF" << -1;
        QTest::newRow("minus sign") << "-1" << -1;
        QTest::newRow("&H prefix") << "&H3F" << -1;
        // U+FF13 is the full-width digit three. The escape takes exactly four hex digits, so the
        // last F is a character of its own.
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("\uFF13F") << -1;
        QTest::newRow("very long, leading zeros") << QString(10000, QLatin1Char('0')) + "3F" << 0x3F;
        QTest::newRow("very long junk") << QString(10000, QLatin1Char('#')) << -1;
    }
    void findByte()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        const auto parsed = parseFindByte(text);
        // A parsed byte lies in 0 to 255, so -1 cannot be mistaken for one.
        QCOMPARE(parsed.has_value() ? int(*parsed) : -1, value);
    }

    // The find dialog's four boxes: "?" or "??" takes any byte, as long as one box holds a byte.
    void findBoxes_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("pattern");  // as the pattern box writes it; empty: invalid
        QTest::newRow("four bytes") << QStringList{"0F", "14", "3B", "3D"} << "0F 14 3B 3D";
        QTest::newRow("leading zeros, lower case") << QStringList{"00F", "14", "3b", "003D"} << "0F 14 3B 3D";
        QTest::newRow("?? first") << QStringList{"??", "14", "3B", "3D"} << "?? 14 3B 3D";
        QTest::newRow("? last") << QStringList{"0F", "14", "3B", "?"} << "0F 14 3B ??";
        QTest::newRow("three wildcards") << QStringList{"?", "??", "3B", "?"} << "?? ?? 3B ??";
        QTest::newRow("all four ??") << QStringList{"??", "??", "??", "??"} << "";
        QTest::newRow("all four ?") << QStringList{"?", "?", "?", "?"} << "";
        QTest::newRow("an empty box") << QStringList{"0F", "", "3B", "3D"} << "";
        QTest::newRow("an empty box beside ??") << QStringList{"??", "", "3B", "3D"} << "";
        QTest::newRow("G1") << QStringList{"0F", "G1", "3B", "3D"} << "";
        QTest::newRow("100") << QStringList{"0F", "14", "100", "3D"} << "";
        QTest::newRow("???") << QStringList{"0F", "???", "3B", "3D"} << "";
        QTest::newRow("?? with a blank") << QStringList{"0F", "?? ", "3B", "3D"} << "";
        QTest::newRow("?F") << QStringList{"0F", "?F", "3B", "3D"} << "";
    }
    void findBoxes()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, pattern);
        // Rows must give four strings, since the list is indexed here without a check of its
        // length.
        const std::array<QString, 4> texts{boxes[0], boxes[1], boxes[2], boxes[3]};
        const auto parsed = parseFindBoxes(texts);
        QCOMPARE(parsed ? markedbytes::patternText(*parsed) : QString(), pattern);
    }
};

QTEST_GUILESS_MAIN(TestRunSearch)
#include "tst_findboxes.moc"
