/*
 * Tests a byte-pattern search and its pattern parser with tables whose hex text carries the
 * expected answer: a ^ before a byte marks where a hit must begin, and parse splits that text into
 * the bytes and the marks. The _data slots fill the rows, and Qt Test runs the slot of the same
 * name once for each row. Besides these hand-written rows, a pattern is planted at successive
 * places of a longer buffer, and results on random buffers are compared with a naive scan. The
 * last tests fix the limits: 32 items in a pattern and 100,000 listed hits.
 */
#include "markedbytes.h"
#include "patternsearch.h"

#include <QTest>

#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

using markedbytes::Marked;
using markedbytes::parse;
using markedbytes::patternText;

namespace {

using Offsets = std::vector<std::int32_t>;

// Folds a missing hit into -1, which no offset can be, so one comparison covers found and not
// found alike. Widening to qint64 gives both sides of QCOMPARE the same type.
qint64 orMinusOne(const std::optional<std::int32_t>& hit)
{
    return hit ? qint64(*hit) : qint64(-1);
}

BytePattern patternOf(const QString& text)
{
    const auto pattern = parsePattern(text);
    // A mistyped pattern in a table must not pass for a row without hits, so the run aborts here
    // instead of dereferencing an empty result.
    if (!pattern)
        qFatal("bad pattern in a test table: %s", qPrintable(text));
    return *pattern;
}

// The places a pattern stands, tried one by one: what the scan must agree with.
Offsets plainHits(const std::vector<std::uint8_t>& bytes, const BytePattern& pattern)
{
    Offsets hits;
    const auto n = static_cast<std::int64_t>(bytes.size());
    // The sum is kept signed and on the left: with 2 bytes and 3 items, 0 + 3 <= 2 fails at once
    // and the list stays empty, where an unsigned 2 - 3 would wrap to a huge bound.
    for (std::int64_t p = 0; p + pattern.size() <= n; ++p) {
        bool all = true;
        for (std::int32_t i = 0; i < pattern.size() && all; ++i) {
            const PatternItem item = pattern.item(i);
            // An empty item is a wildcard and accepts whatever byte stands there. The first
            // mismatch clears the flag, which also ends the inner loop.
            all = !item || bytes[static_cast<std::size_t>(p + i)] == *item;
        }
        if (all)
            hits.push_back(static_cast<std::int32_t>(p));
    }
    return hits;
}

// 32 distinct bytes after a stretch of 55s, ending at the last byte.
QString thirtyTwoBytes(bool marked)
{
    // The lead is nine characters long, which is what callers cut off with mid(9) to get the bare
    // pattern. The bytes that follow run from 20 to 3F, so none equals 55 and the one possible hit
    // is at offset 3.
    QString text = QStringLiteral("55 55 55 ");
    for (int k = 0; k < 32; ++k)
        text += QStringLiteral("%1%2 ").arg(marked && k == 0 ? QStringLiteral("^") : QString()).arg(0x20 + k, 2, 16);
    return text;
}

}  // namespace

// Several slots bear the name of the function they test and hide it inside the class. That is why
// the calls are written ::findAll, ::findNext and so on; without the :: the name would resolve to
// the slot.
class TestPatternSearch : public QObject {
    Q_OBJECT

private slots:
    void findAll_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("one byte") << "00 ^3F 00 ^3F" << "3F";
        QTest::newRow("four bytes") << "0F 14 3B 00 ^0F 14 3B 3D 0F" << "0F 14 3B 3D";
        // The place at offset 5 is a near miss: 3B 14 3C agrees with the wildcard and the 14, but
        // ends in 3C where 3B is needed.
        QTest::newRow("wildcard first") << "^0F 14 3B ^22 14 3B 14 3C" << "?? 14 3B";
        QTest::newRow("wildcard second") << "^0F 14 3B 3D ^0F 22 3B 3D 0F 22 3C 3D" << "0F ?? 3B 3D";
        QTest::newRow("wildcard third") << "^0F 14 3B 3D ^0F 14 00 3D 0F 15 00 3D" << "0F 14 ?? 3D";
        QTest::newRow("wildcard last") << "^0F 14 3B 3D ^0F 14 3B 00 0F 13" << "0F 14 3B ??";
        // The gap must be exactly two bytes. At offset 4 the bytes are 01 CC 02 01, so the 02
        // comes one place too early and the fourth item fails.
        QTest::newRow("wildcards inside") << "^01 AA BB 02 01 CC 02 ^01 DD EE 02" << "01 ? ? 02";
        QTest::newRow("wildcard ends at the last byte") << "00 00 ^0F 14 77" << "0F 14 ??";
        QTest::newRow("hit ends at the last byte") << "00 ^01 02 03 04" << "01 02 03 04";
        // Hits may share bytes: a pattern of 3 in a buffer of 5 fits at 5 - 3 + 1 = 3 places, and
        // all three are reported.
        QTest::newRow("overlapping") << "^0F ^0F ^0F 0F 0F" << "0F 0F 0F";
        QTest::newRow("overlapping with a wildcard") << "^0F ^0F ^0F ^0F 0F 0F" << "0F ?? 0F";
        QTest::newRow("32 bytes") << thirtyTwoBytes(true) << thirtyTwoBytes(false).mid(9);
        // Dropping the last three characters removes the byte 3F and its blank. From offset 3 only
        // 31 bytes remain, so a scan that accepted this place would have read past the end.
        QTest::newRow("32 bytes, one short") << thirtyTwoBytes(false).chopped(3) << thirtyTwoBytes(false).mid(9);
        QTest::newRow("none") << "01 02 03 01 03" << "01 02 04";
        QTest::newRow("longer than the buffer") << "01 02" << "01 02 03";
        QTest::newRow("empty buffer") << "" << "00";
    }
    void findAll()
    {
        QFETCH(QString, bytes);
        QFETCH(QString, pattern);
        const Marked m = parse(bytes);
        const BytePattern p = patternOf(pattern);
        const PatternHits hits = ::findAll(m.bytes, p);
        QCOMPARE(hits.offsets, m.marks);
        QVERIFY(!hits.more);
        // The size is made signed before the subtraction, so an empty buffer gives -1.
        // findPrevious must answer that start with no hit.
        const auto last = static_cast<std::int64_t>(m.bytes.size()) - 1;
        QCOMPARE(orMinusOne(::findNext(m.bytes, p, 0)), m.marks.empty() ? qint64(-1) : qint64(m.marks.front()));
        QCOMPARE(orMinusOne(::findPrevious(m.bytes, p, last)), m.marks.empty() ? qint64(-1) : qint64(m.marks.back()));
    }

    // The scan tests blocks of places at once: a hit at every place of a
    // buffer longer than a few blocks, and nothing on either side of it.
    void everyPlace_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("one byte") << "3D";
        QTest::newRow("four bytes") << "0F 14 3B 3D";
        QTest::newRow("wildcards at both ends") << "?? 0F 14 ??";
        QTest::newRow("32 bytes") << thirtyTwoBytes(false).mid(9);
    }
    void everyPlace()
    {
        QFETCH(QString, pattern);
        const BytePattern p = patternOf(pattern);
        // Long enough that the planted pattern moves through many alignments. The loop bound
        // includes the place where it ends at byte 199, the last one.
        const std::int32_t n = 200;
        for (std::int32_t at = 0; at + p.size() <= n; ++at) {
            // The filler 55 is not among the fixed bytes of these patterns, so the planted copy is
            // the one possible hit. Wildcard places get 77, which differs from the filler and from
            // the fixed bytes too.
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n), 0x55);
            for (std::int32_t i = 0; i < p.size(); ++i)
                bytes[static_cast<std::size_t>(at + i)] = p.item(i).value_or(0x77);
            QCOMPARE(::findAll(bytes, p).offsets, Offsets{at});
            QCOMPARE(orMinusOne(::findNext(bytes, p, 0)), qint64(at));
            QCOMPARE(orMinusOne(::findNext(bytes, p, at)), qint64(at));
            // A search that starts one past the hit must not find it again. For the one-byte
            // pattern at offset 199 this start is 200, already outside the buffer.
            QCOMPARE(orMinusOne(::findNext(bytes, p, at + 1)), qint64(-1));
            QCOMPARE(orMinusOne(::findPrevious(bytes, p, n - 1)), qint64(at));
            QCOMPARE(orMinusOne(::findPrevious(bytes, p, at)), qint64(at));
            // At offset 0 this start is -1, so the row also checks that a start below zero finds
            // nothing.
            QCOMPARE(orMinusOne(::findPrevious(bytes, p, at - 1)), qint64(-1));
        }
    }

    // Buffers of few distinct bytes, where the pattern's ends match far more
    // often than the whole: next and previous from every start, and every hit.
    void agreesWithPlainScan_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("values");  // the bytes are 0 .. values - 1
        QTest::newRow("one byte") << "01" << 2;
        QTest::newRow("two bytes") << "00 01" << 2;
        QTest::newRow("four bytes") << "00 01 00 01" << 2;
        // Comparing the first and last byte alone would accept 00 .. .. 00 with a wrong middle.
        // Few distinct values make such false candidates frequent.
        QTest::newRow("ends alike, middle differs") << "00 01 02 00" << 3;
        QTest::newRow("wildcard inside") << "01 ?? 01" << 2;
        QTest::newRow("wildcards around one byte") << "?? ?? 00 ??" << 2;
        QTest::newRow("17 bytes") << "00 00 01 00 00 ?? 00 00 00 01 00 00 00 00 00 ?? 00" << 2;
    }
    void agreesWithPlainScan()
    {
        QFETCH(QString, pattern);
        QFETCH(int, values);
        const BytePattern p = patternOf(pattern);
        // The fixed seed repeats the same buffers on the next run with the same library, so a
        // failure can be reproduced. One generator serves all the lengths of a row, so each
        // continues the sequence.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> value(0, values - 1);
        // Lengths just below, at and above 16 and 64 exercise the turn from whole blocks to the
        // remainder. The small ones are also shorter than some patterns.
        for (std::size_t n : {0, 1, 3, 15, 16, 17, 63, 64, 65, 129, 300}) {
            std::vector<std::uint8_t> bytes(n);
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(value(rng));
            const Offsets plain = plainHits(bytes, p);
            QCOMPARE(::findAll(bytes, p).offsets, plain);
            // Runs from one before the first byte to one past the last, so both invalid starts are
            // checked even for an empty buffer.
            for (std::int64_t start = -1; start <= static_cast<std::int64_t>(n); ++start) {
                const bool inside = start >= 0 && start < static_cast<std::int64_t>(n);
                // The plain hits are in ascending order, as binary search needs. With hits 2 and 5
                // and start 3, lower_bound gives 5 as next, and the element before upper_bound
                // gives 2 as previous. With start 5 both give 5, as a hit at the start counts in
                // both directions.
                const auto after = std::lower_bound(plain.begin(), plain.end(), start);
                const auto upTo = std::upper_bound(plain.begin(), plain.end(), start);
                const qint64 next = inside && after != plain.end() ? *after : -1;
                const qint64 previous = inside && upTo != plain.begin() ? *std::prev(upTo) : -1;
                QCOMPARE(orMinusOne(::findNext(bytes, p, start)), next);
                QCOMPARE(orMinusOne(::findPrevious(bytes, p, start)), previous);
            }
        }
    }

    void findNext_data()
    {
        QTest::addColumn<QString>("bytes");  // ^ marks the hit expected, if any
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<qint64>("start");
        QTest::newRow("at offset 0 from 0") << "^01 02 03 04" << "01 02" << qint64(0);
        QTest::newRow("not behind the start") << "01 02 03 01 03" << "01 02" << qint64(1);
        QTest::newRow("at the start") << "01 ^01 02" << "01 02" << qint64(1);
        QTest::newRow("from the last place it fits") << "00 00 ^01 02" << "01 02" << qint64(2);
        QTest::newRow("start where it no longer fits") << "01 02 01" << "01 02" << qint64(2);
        QTest::newRow("one byte at the last byte") << "00 00 ^01" << "01" << qint64(2);
        QTest::newRow("start past the end") << "01 02" << "01" << qint64(2);
        // The low 32 bits of this start are zero. Narrowed to 32 bits before the range check it
        // would become 0 and find the byte at offset 0.
        QTest::newRow("start far past the end") << "01 02" << "01" << qint64(0x100000000);
        QTest::newRow("start below zero") << "01 02" << "01" << qint64(-1);
    }
    void findNext()
    {
        QFETCH(QString, bytes);
        QFETCH(QString, pattern);
        QFETCH(qint64, start);
        const Marked m = parse(bytes);
        // These rows carry at most one mark, so the first one is the whole answer.
        const qint64 expected = m.marks.empty() ? -1 : m.marks.front();
        QCOMPARE(orMinusOne(::findNext(m.bytes, patternOf(pattern), start)), expected);
    }

    // The start bounds where a hit begins, not where it ends. A hit may therefore reach past the
    // start, as in the row where start 1 finds the four bytes at offset 0.
    void findPrevious_data()
    {
        QTest::addColumn<QString>("bytes");  // ^ marks the hit expected, if any
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<qint64>("start");
        QTest::newRow("from the last byte: ends there") << "00 ^01 02" << "01 02" << qint64(2);
        QTest::newRow("from the last byte: one byte") << "00 01 ^02" << "02" << qint64(2);
        QTest::newRow("at the start") << "01 02 ^01 02" << "01 02" << qint64(2);
        QTest::newRow("begins before, reaches past the start") << "^01 02 03 04" << "01 02 03 04" << qint64(1);
        QTest::newRow("not after the start") << "01 02 01 02" << "01 02" << qint64(-1);
        QTest::newRow("at offset 0 from 0") << "^01 02" << "01 02" << qint64(0);
        QTest::newRow("the nearest of two") << "01 02 ^01 02 00" << "01 02" << qint64(4);
        QTest::newRow("start past the end") << "01 02" << "01 02" << qint64(2);
        QTest::newRow("start far past the end") << "01 02" << "01" << qint64(0x100000000);
        QTest::newRow("buffer shorter than the pattern") << "01 02" << "01 02 03" << qint64(1);
    }
    void findPrevious()
    {
        QFETCH(QString, bytes);
        QFETCH(QString, pattern);
        QFETCH(qint64, start);
        const Marked m = parse(bytes);
        const qint64 expected = m.marks.empty() ? -1 : m.marks.front();
        QCOMPARE(orMinusOne(::findPrevious(m.bytes, patternOf(pattern), start)), expected);
    }

    void parsePattern_data()
    {
        QTest::addColumn<QString>("text");
        // Invalid text is expected as an empty string, which compares equal to the null QString
        // used when parsing fails.
        QTest::addColumn<QString>("pattern");  // as patternText writes it; empty: invalid
        QTest::newRow("bytes and a wildcard") << "0F ?? 27 38" << "0F ?? 27 38";
        QTest::newRow("one digit") << "F" << "0F";
        QTest::newRow("lower case") << "0f 3b" << "0F 3B";
        QTest::newRow("single question mark") << "0F ? 27" << "0F ?? 27";
        QTest::newRow("several blanks") << "0F   27" << "0F 27";
        QTest::newRow("tab") << "0F\t27" << "0F 27";
        QTest::newRow("blanks around") << "  0F 27 " << "0F 27";
        QTest::newRow("one byte") << "00" << "00";
        QTest::newRow("32 items") << QString("3F ").repeated(31) + "??" << QString("3F ").repeated(31) + "??";
        QTest::newRow("33 items") << QString("3F ").repeated(33) << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks only") << "   " << "";
        QTest::newRow("wildcard only") << "??" << "";
        QTest::newRow("wildcards only") << "? ?? ?" << "";
        QTest::newRow("three digits") << "00F" << "";
        QTest::newRow("not hex") << "0F G1" << "";
        QTest::newRow("prefix") << "0x0F" << "";
        QTest::newRow("commas") << "0F,27" << "";
        QTest::newRow("no blank between") << "0F27" << "";
        QTest::newRow("three question marks") << "0F ???" << "";
        QTest::newRow("question mark on a digit") << "0F?" << "";
        QTest::newRow("minus sign") << "-1" << "";
        // The escape takes exactly four hex digits, so the last F is a character of its own. The
        // item is a full-width three followed by F, which a digit test aware of Unicode could take
        // for hex.
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("0F \uFF13F") << "";
        QTest::newRow("new line") << "0F\n27" << "";
    }
    void parsePattern()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        const auto parsed = ::parsePattern(text);
        QCOMPARE(parsed ? patternText(*parsed) : QString(), pattern);
    }

    void fromItemsRefuses()
    {
        QVERIFY(!BytePattern::fromItems({}));
        const std::vector<PatternItem> tooLong(33, PatternItem{0x0F});
        QVERIFY(!BytePattern::fromItems(tooLong));
        // Taking 32 of the same 33 items shows that the count alone caused the refusal above.
        QVERIFY(BytePattern::fromItems(std::span(tooLong).first(32)));
        const std::vector<PatternItem> wildcards(4);
        QVERIFY(!BytePattern::fromItems(wildcards));
    }

    void countLine_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<bool>("more");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << false << "No hits";
        QTest::newRow("one") << 1 << false << "1 hit";
        QTest::newRow("two") << 2 << false << "2 hits";
        QTest::newRow("no separators") << 12345 << false << "12345 hits";
        QTest::newRow("the cap exactly") << 100000 << false << "100000 hits";
        // The number listed is the same as in the row before, so the flag alone must choose this
        // wording.
        QTest::newRow("past the cap") << 100000 << true << "More than 100,000 hits; the first 100,000 are listed";
    }
    void countLine()
    {
        QFETCH(int, listed);
        QFETCH(bool, more);
        QFETCH(QString, text);
        QCOMPARE(hitCountText(static_cast<std::size_t>(listed), more), text);
    }

    // In a buffer of zeros these patterns match wherever they fit, so the number of hits is size -
    // length + 1. For four items in 100001 bytes that is 99998.
    void cap_data()
    {
        QTest::addColumn<int>("size");  // of a buffer of zeros
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("listed");
        QTest::addColumn<bool>("more");
        QTest::newRow("one under") << 99999 << "00" << 99999 << false;
        QTest::newRow("exactly") << 100000 << "00" << 100000 << false;
        QTest::newRow("one over") << 100001 << "00" << 100000 << true;
        QTest::newRow("overlapping, the last ends at the last byte") << 100001 << "00 ?? 00 00" << 99998 << false;
        // 100001 - 2 + 1 is exactly 100000. The last byte begins no hit, so reaching the cap with
        // bytes still left must not set the flag.
        QTest::newRow("overlapping, exactly") << 100001 << "00 00" << 100000 << false;
    }
    void cap()
    {
        QFETCH(int, size);
        QFETCH(QString, pattern);
        QFETCH(int, listed);
        QFETCH(bool, more);
        const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
        const PatternHits hits = ::findAll(bytes, patternOf(pattern));
        QCOMPARE(hits.offsets.size(), static_cast<std::size_t>(listed));
        QCOMPARE(hits.more, more);
        // The hits stand at 0, 1, 2 and so on, so the last one listed is one less than their
        // number. back() needs a hit to exist, so a row that lists none would not fit here.
        QCOMPARE(hits.offsets.back(), listed - 1);
    }
};

QTEST_GUILESS_MAIN(TestPatternSearch)
#include "tst_patternsearch.moc"
