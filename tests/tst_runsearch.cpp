/*
 * Checks locateRun and parseFindByte with data tables, one row for one expected answer. A search
 * row is hex text in which a caret marks the expected hit, and parse turns that text into both the
 * buffer and the offset, so the two cannot drift apart. Both tests fold a missing result into -1,
 * which lets a single QCOMPARE cover found and not found.
 */
#include "runsearch.h"

#include <QTest>

namespace {

// "0F 0F ^0F 0F 0F 0F" -> the bytes, with ^ marking where the expected hit is.
struct Marked {
    RomBuffer buffer;
    std::int64_t hit = -1;
};

// The mark's offset is the number of bytes collected before it: in "01 02 03 05 ^01 02 03 04" four
// bytes precede the caret, so hit is 4. Without a caret hit stays -1, which the test reads as no
// match. An item that is not hex becomes 0.
Marked parse(const QString& bytesText)
{
    Marked m;
    ByteVector bytes;
    for (QString item : bytesText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (item.startsWith(QLatin1Char('^'))) {
            m.hit = static_cast<std::int64_t>(bytes.size());
            item.remove(0, 1);
        }
        bytes.push_back(static_cast<std::uint8_t>(item.toUInt(nullptr, 16)));
    }
    m.buffer.replace(std::move(bytes));
    return m;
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
        QTest::newRow("overlapping: next one") << "0F ^0F 0F 0F 0F" << qint64(1) << "0F 0F 0F 0F";
        QTest::newRow("ends at the last byte") << "00 00 ^01 02 03 04" << qint64(0) << "01 02 03 04";
        // Three bytes remain from offset 4, one too few for the run, and the match at 0 lies
        // before the start.
        QTest::newRow("start within the last three bytes") << "01 02 03 04 01 02 03" << qint64(4) << "01 02 03 04";
        QTest::newRow("first byte alone is not enough") << "01 02 03 05 ^01 02 03 04" << qint64(0) << "01 02 03 04";
        QTest::newRow("non-colour bytes") << "3F ^FF FF FF FF" << qint64(0) << "FF FF FF FF";
        QTest::newRow("start past the end") << "01 02 03 04" << qint64(9) << "01 02 03 04";
        // Cut to 32 bits this start would be 0, where the run does stand, so a narrowed offset
        // fails the row.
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
        const Marked m = parse(bytes);
        const Marked r = parse(run);
        // The run text must give at least four bytes, as the loop reads indexes 0 to 3.
        ColorRun wanted{};
        for (int i = 0; i < 4; ++i)
            wanted[static_cast<std::size_t>(i)] = r.buffer[i];
        const auto hit = locateRun(m.buffer, start, wanted);
        QCOMPARE(hit.has_value() ? qint64(*hit) : qint64(-1), m.hit);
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
        QTest::newRow("many digits") << "00000000000000000001" << 1;
        // Twenty hex digits are 80 bits, more than a 64-bit integer holds; overflow must end as
        // invalid.
        QTest::newRow("huge") << "FFFFFFFFFFFFFFFFFFFF" << -1;
        QTest::newRow("minus sign") << "-1" << -1;
        QTest::newRow("&H prefix") << "&H3F" << -1;
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("\uFF13F") << -1;
        QTest::newRow("very long, leading zeros") << QString(10000, QLatin1Char('0')) + "3F" << 0x3F;
        QTest::newRow("very long junk") << QString(10000, QLatin1Char('#')) << -1;
    }
    void findByte()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        const auto parsed = parseFindByte(text);
        QCOMPARE(parsed.has_value() ? int(*parsed) : -1, value);
    }
};

QTEST_GUILESS_MAIN(TestRunSearch)
#include "tst_runsearch.moc"
