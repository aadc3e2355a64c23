/*
 * Checks how a font family is picked from two names, and that the fonts the program asks for look
 * the same as the families they stand in for. The first test feeds installed and absent names to
 * the picker. The second draws one sample line twice, with the supplied font and with a copy
 * renamed to the expected family, and compares the images. Results depend on the fonts of the
 * machine.
 */
#include "fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// The text drawn in font on white, as the grid and the status row draw it.
QImage drawn(const QFont& font)
{
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(2, 28, QStringLiteral("0x0001E8CD $E8BD 0F 14 3B 3D Wg|"));
    return image;
}

// Has to be absent from the machine; appending "2" gives the last row a second absent name.
const QString Missing = QStringLiteral("Chromawick No Such Family");

}  // namespace

class TestFonts : public QObject {
    Q_OBJECT

private slots:
    void installedFamily_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("twin");
        QTest::addColumn<QString>("asked");
        QTest::newRow("the named one installed") << "Liberation Sans" << "Liberation Mono" << "Liberation Sans";
        QTest::newRow("only its twin installed") << Missing << "Liberation Mono" << "Liberation Mono";
        QTest::newRow("neither: the named one, for the font system's own fallback")
            << Missing << (Missing + QLatin1Char('2')) << Missing;
    }
    void installedFamily()
    {
        QFETCH(QString, named);
        QFETCH(QString, twin);
        QFETCH(QString, asked);
        // The first two rows expect these families to be found, so without them the row is skipped
        // instead of failing.
        if (!QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")) ||
            !QFontDatabase::hasFamily(QStringLiteral("Liberation Mono")))
            QSKIP("needs fonts-liberation (tools/setup-deps.sh installs it)");
        // The leading :: is needed, since inside the class the plain name finds this slot.
        QCOMPARE(::installedFamily(named, twin), asked);
    }

    // The family asked for draws what asking for the named one draws, whether
    // the named one is installed or the font system falls back from it.
    void samePixelsAsTheNamedFamily_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("named");
        QTest::newRow("grid cells, 8.25 pt") << courierFont(8.25) << "Courier New";
        QTest::newRow("status row, 9 pt") << courierFont(9) << "Courier New";
        QTest::newRow("dialogs") << dialogFont() << "Arial";
    }
    void samePixelsAsTheNamedFamily()
    {
        QFETCH(QFont, font);
        QFETCH(QString, named);
        // Copying keeps the size and other attributes, so the family is the only difference.
        QFont asNamed = font;
        asNamed.setFamily(named);
        QCOMPARE(QFontInfo(font).family(), QFontInfo(asNamed).family());
        QCOMPARE(QFontInfo(font).pixelSize(), QFontInfo(asNamed).pixelSize());
        const QImage image = drawn(font);
        QImage blank(image.size(), image.format());
        blank.fill(Qt::white);
        // Two empty images would also be equal; this rules out a pass where nothing was drawn.
        QVERIFY(image != blank);
        QCOMPARE(image, drawn(asNamed));
    }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
