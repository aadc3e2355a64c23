/*
 * Checks a generated 64-colour NTSC palette by properties of its RGB values: exact blacks, grey
 * levels, the order and position of the hues, and brightness from row to row. The palette is made
 * once, with the test object, and the tests merely read it, so they do not depend on their order.
 * Colour numbers hold the row in the high digit and the hue in the low one. The helpers turn an
 * entry into chroma, hue angle or luma, on which the tests set their limits.
 */
#include "ntsc_palette.h"

#include <QtTest/QtTest>

#include <cmath>
#include <numbers>

namespace {

struct Rgb {
    int r;
    int g;
    int b;
};

// Entries are three bytes in the order R, G, B, so the colour must lie in 0 to 0x3F; the last one
// takes bytes 189 to 191.
Rgb colourAt(const std::array<std::uint8_t, ntsc::kPaletteBytes>& palette, int colour)
{
    return {palette[3 * colour], palette[3 * colour + 1], palette[3 * colour + 2]};
}

// Zero for a grey, whatever its brightness. It serves as the guard before hueAngle(), which needs
// a spread between the channels.
int chroma(const Rgb& c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

// HSV hue in degrees, 0 = red, 120 = green, 240 = blue.
double hueAngle(const Rgb& c)
{
    const double r = c.r / 255.0;
    const double g = c.g / 255.0;
    const double b = c.b / 255.0;
    const double mx = std::max({r, g, b});
    const double delta = mx - std::min({r, g, b});
    double hue = 0.0;
    // mx is a copy of one of the three, so the exact comparison holds for at least one branch. For
    // 168, 54, 31 red is largest and the angle is 60 * 23 / 137, about 10 degrees. A grey would
    // divide zero by zero and give NaN.
    if (mx == r)
        hue = 60.0 * std::fmod((g - b) / delta, 6.0);
    else if (mx == g)
        hue = 60.0 * ((b - r) / delta + 2.0);
    else
        hue = 60.0 * ((r - g) / delta + 4.0);
    // With red largest and blue above green the angle comes out negative; -10 becomes 350.
    return hue < 0.0 ? hue + 360.0 : hue;
}

// The weights add up to 1, so a grey's luma is its own level, up to floating-point rounding.
double luma(const Rgb& c)
{
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// from - to, wrapped into (-180, 180] degrees.
double angleDifference(double from, double to)
{
    // fmod leaves a value between -360 and 360, so a single correction either way is enough: 350
    // against 0 gives -10, not 350.
    double d = std::fmod(from - to, 360.0);
    if (d > 180.0)
        d -= 360.0;
    if (d <= -180.0)
        d += 360.0;
    return d;
}

}  // namespace

class TestNtscPalette : public QObject
{
    Q_OBJECT

private slots:
    void paletteHoldsSixtyFourRgbRecords();
    void blackColours_data();
    void blackColours();
    void greys_data();
    void greys();
    void huesRunAroundTheWheel_data();
    void huesRunAroundTheWheel();
    void hueLandmarks_data();
    void hueLandmarks();
    void burstHueTurnedFromMinusU();
    void coloursFittedToCaptures_data();
    void coloursFittedToCaptures();
    void rowsBrighten_data();
    void rowsBrighten();

private:
    // Being const, it gives every test the same bytes.
    const std::array<std::uint8_t, ntsc::kPaletteBytes> palette_ = ntsc::generateNtscPalette();
};

void TestNtscPalette::paletteHoldsSixtyFourRgbRecords()
{
    QCOMPARE(palette_.size(), std::size_t{192});
}

void TestNtscPalette::blackColours_data()
{
    QTest::addColumn<int>("colour");
    for (int row = 0; row < 4; ++row) {
        for (int hue : {0xE, 0xF}) {
            // The shift binds tighter than the or: row 2 and hue 0xE give 0x2E.
            const int colour = row << 4 | hue;
            QTest::addRow("$%02X", colour) << colour;
        }
    }
    QTest::addRow("$0D below black") << 0x0D;
    QTest::addRow("$1D at black") << 0x1D;
}

void TestNtscPalette::blackColours()
{
    QFETCH(int, colour);
    const Rgb c = colourAt(palette_, colour);
    QCOMPARE(c.r, 0);
    QCOMPARE(c.g, 0);
    QCOMPARE(c.b, 0);
}

void TestNtscPalette::greys_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("tolerance");

    // Expected values are (level - 0.312 V) / (1.100 V - 0.312 V) * 255, clipped.
    QTest::addRow("$00") << 0x00 << 98 << 1;
    QTest::addRow("$10") << 0x10 << 171 << 1;
    QTest::addRow("$20 white") << 0x20 << 255 << 0;
    QTest::addRow("$30 white") << 0x30 << 255 << 0;
    QTest::addRow("$0D") << 0x0D << 0 << 0;
    QTest::addRow("$1D") << 0x1D << 0 << 0;
    QTest::addRow("$2D") << 0x2D << 78 << 1;
    QTest::addRow("$3D") << 0x3D << 184 << 1;
}

void TestNtscPalette::greys()
{
    QFETCH(int, colour);
    QFETCH(int, expected);
    QFETCH(int, tolerance);

    const Rgb c = colourAt(palette_, colour);
    // Once both channels equal red, checking red against the expected level covers all three.
    QCOMPARE(c.g, c.r);
    QCOMPARE(c.b, c.r);
    QVERIFY2(std::abs(c.r - expected) <= tolerance,
             qPrintable(QStringLiteral("level %1, expected %2 +- %3")
                            .arg(c.r).arg(expected).arg(tolerance)));
}

void TestNtscPalette::huesRunAroundTheWheel_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < 4; ++row)
        QTest::addRow("row %d", row) << row;
}

void TestNtscPalette::huesRunAroundTheWheel()
{
    QFETCH(int, row);

    std::array<double, 12> angles{};
    for (int hue = 1; hue <= 0xC; ++hue) {
        const Rgb c = colourAt(palette_, row << 4 | hue);
        // A grey has no hue angle to order, and would mean the chroma was lost.
        QVERIFY2(chroma(c) >= 32, qPrintable(QStringLiteral("hue %1 is almost grey").arg(hue)));
        // Hues count from 1 and the array from 0, so hue 0xC fills the last slot.
        angles[hue - 1] = hueAngle(c);
    }

    // Clipping can merge neighbours onto one angle, but never step backwards,
    // and the twelve steps, back to hue 1 included, make exactly one turn.
    double turn = 0.0;
    for (std::size_t i = 0; i < angles.size(); ++i) {
        // Adding 360 before fmod turns the difference into a forward distance: 350 to 10 gives 20,
        // while a slip back from 20 to 15 gives 355 and fails the limit below. Merged neighbours
        // give 0.
        const double step = std::fmod(angles[(i + 1) % angles.size()] - angles[i] + 360.0, 360.0);
        QVERIFY2(step < 180.0,
                 qPrintable(QStringLiteral("hue %1 (%2 deg) to hue %3 (%4 deg) runs backwards")
                                .arg(i + 1).arg(angles[i])
                                .arg((i + 1) % angles.size() + 1)
                                .arg(angles[(i + 1) % angles.size()])));
        turn += step;
    }
    // The steps close a circle, so their sum is some whole number of turns. Comparing with 360
    // rejects none at all and two or more; qRound absorbs the floating-point error.
    QCOMPARE(qRound(turn), 360);
}

void TestNtscPalette::hueLandmarks_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<double>("expectedAngle");

    struct Landmark {
        int hue;
        const char* name;
        double angle;
    };
    // These are the pure hues of the RGB wheel, not measured angles, hence the wide tolerance in
    // hueLandmarks(). The same targets serve all four rows.
    const Landmark landmarks[] = {
        {0x1, "blue", 240.0},
        {0x4, "magenta", 300.0},
        {0x6, "red", 0.0},
        {0xA, "green", 120.0},
        {0xC, "cyan-blue", 210.0},
    };
    for (int row = 0; row < 4; ++row) {
        for (const Landmark& l : landmarks) {
            const int colour = row << 4 | l.hue;
            QTest::addRow("$%02X %s", colour, l.name) << colour << l.angle;
        }
    }
}

void TestNtscPalette::hueLandmarks()
{
    QFETCH(int, colour);
    QFETCH(double, expectedAngle);

    const double angle = hueAngle(colourAt(palette_, colour));
    // The wrapped difference matters for red, whose angle may fall on either side of 0. A NaN from
    // a grey entry fails this comparison too.
    QVERIFY2(std::abs(angleDifference(angle, expectedAngle)) <= 30.0,
             qPrintable(QStringLiteral("hue angle %1 deg, expected %2 +- 30")
                            .arg(angle).arg(expectedAngle)));
}

void TestNtscPalette::burstHueTurnedFromMinusU()
{
    // $38 is the one hue-8 colour that no channel clips, so its RGB still
    // gives back the decoded U and V exactly (up to rounding). The burst's
    // hue sits on -U turned by the -9.5 deg fitted to captures of the console.
    const Rgb c = colourAt(palette_, 0x38);
    const double y = luma(c);
    // This undoes the usual YUV matrix, where B = Y + 2.032 U and R = Y + 1.140 V. U and V share
    // the 0 to 255 scale, which cancels out in the angle.
    const double u = (c.b - y) / 2.032;
    const double v = (c.r - y) / 1.140;
    const double angle = std::atan2(v, u) * 180.0 / std::numbers::pi;
    // The -U axis lies at 180 degrees, so the target is 170.5.
    QVERIFY2(std::abs(angleDifference(angle, 180.0 - 9.5)) <= 3.0,
             qPrintable(QStringLiteral("U %1, V %2: %3 deg").arg(u).arg(v).arg(angle)));
}

void TestNtscPalette::coloursFittedToCaptures_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");

    // The decoder turned by -9.5 deg with a chroma gain of 0.70 gives these.
    QTest::addRow("$12 blue") << 0x12 << 71 << 63 << 240;
    QTest::addRow("$16 red") << 0x16 << 168 << 54 << 31;
    QTest::addRow("$2A green") << 0x2A << 96 << 222 << 63;
    QTest::addRow("$21 sky blue") << 0x21 << 108 << 172 << 255;
}

void TestNtscPalette::coloursFittedToCaptures()
{
    QFETCH(int, colour);
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);

    // The match is exact, so a change of rotation, gain or rounding that moves a channel by one
    // level fails here.
    const Rgb c = colourAt(palette_, colour);
    QCOMPARE(c.r, r);
    QCOMPARE(c.g, g);
    QCOMPARE(c.b, b);
}

// Hues 0xE and 0xF are left out: they are black in all four rows and could not pass the final
// check in rowsBrighten().
void TestNtscPalette::rowsBrighten_data()
{
    QTest::addColumn<int>("hue");
    QTest::addColumn<bool>("strictly");

    // Greys clip at both ends ($0D/$1D black, $20/$30 white), so they may level off.
    QTest::addRow("hue $0 grey") << 0x0 << false;
    for (int hue = 1; hue <= 0xC; ++hue)
        QTest::addRow("hue $%X", hue) << hue << true;
    QTest::addRow("hue $D grey") << 0xD << false;
}

void TestNtscPalette::rowsBrighten()
{
    QFETCH(int, hue);
    QFETCH(bool, strictly);

    for (int row = 0; row < 3; ++row) {
        const double lower = luma(colourAt(palette_, row << 4 | hue));
        const double upper = luma(colourAt(palette_, (row + 1) << 4 | hue));
        QVERIFY2(strictly ? upper > lower : upper >= lower,
                 qPrintable(QStringLiteral("row %1 luma %2, row %3 luma %4")
                                .arg(row).arg(lower).arg(row + 1).arg(upper)));
    }
    // The steps above let a grey stay level, so by themselves they would accept a column that
    // never brightens. Row 3 must therefore beat row 0 outright, as in hue 0xD, which runs about
    // 0, 0, 78, 184.
    QVERIFY(luma(colourAt(palette_, 0x30 | hue)) > luma(colourAt(palette_, hue)));
}

QTEST_APPLESS_MAIN(TestNtscPalette)

#include "tst_ntscpalette.moc"
