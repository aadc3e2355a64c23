#include "findallwindow.h"
#include "rominfowindow.h"
#include "testsupport.h"
#include "tilepreview.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace testsupport;

namespace {

// An iNES image of two PRG banks and one of CHR, its bytes a ramp.
QByteArray smallRom()
{
    QByteArray rom("NES\x1A\x02\x01", 6);
    rom.append(QByteArray(10, '\0'));
    return rom + ramp(2 * 16384 + 8192);
}

struct Fixture : WindowFixture {
    Fixture() : WindowFixture(paletteFileBytes([](int k) { return 0x010203u * static_cast<std::uint32_t>(k); }))
    {
        openBytes(smallRom());
        window->show();
    }

    // The tool window the command shows, shown by it.
    ToolWindow& show(const QString& command)
    {
        window->action(command)->trigger();
        ToolWindow* tool = window->toolWindow(command);
        QTEST_ASSERT(tool != nullptr);
        return *tool;
    }
};

// Where a window of size frame belongs first: beside the main window, moved back onto the screen.
QPoint firstPlace(const QWidget& main, QSize frame)
{
    const QRect room = main.screen()->availableGeometry();
    QRect place(main.frameGeometry().topRight() + QPoint(8, 0), frame);
    if (place.right() > room.right())
        place.moveRight(room.right());
    if (place.bottom() > room.bottom())
        place.moveBottom(room.bottom());
    place.moveTopLeft({std::max(place.left(), room.left()), std::max(place.top(), room.top())});
    return place.topLeft();
}

}  // namespace

class TestToolWindows : public QObject {
    Q_OBJECT
private slots:
    void tools_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("ROM Information") << QStringLiteral("romInformation") << QStringLiteral("ROM Information");
        QTest::newRow("Tile Preview") << QStringLiteral("tilePreview") << QStringLiteral("Tile Preview");
        QTest::newRow("Find All") << QStringLiteral("findAll") << QStringLiteral("Find All");
    }

    // Each is made on the command's first use, beside the main window and on
    // the screen; later it stays where it was put, and is the same window.
    void firstPlacement_data() { tools_data(); }
    void firstPlacement()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        Fixture f;
        QCOMPARE(f.w().toolWindow(command), nullptr);
        ToolWindow& tool = f.show(command);
        QCOMPARE(tool.windowTitle(), title);
        QCOMPARE(tool.parentWidget(), &f.w());
        QCOMPARE(tool.windowType(), Qt::Tool);
        QVERIFY(tool.isVisible());
        QCOMPARE(tool.frameGeometry().topLeft(), firstPlace(f.w(), tool.frameGeometry().size()));
        QVERIFY(f.w().screen()->availableGeometry().contains(tool.frameGeometry()));

        const QPoint moved = f.w().screen()->availableGeometry().topLeft() + QPoint(20, 30);
        tool.move(moved);
        tool.close();
        f.show(command);
        QCOMPARE(f.w().toolWindow(command), &tool);
        QCOMPARE(tool.pos(), moved);
        f.show(command);
        QCOMPARE(tool.pos(), moved);
    }

    // A tool window never moves the grid itself: it asks, and the main window moves it.
    void requestsReachTheGrid()
    {
        Fixture f;
        auto& preview = static_cast<TilePreviewWindow&>(f.show(QStringLiteral("tilePreview")));
        QSignalSpy shown(&preview, &ToolWindow::showRequested);
        QSignalSpy selected(&preview, &ToolWindow::selectRequested);
        // Tile 3 of the first CHR page, whose first byte is 0x8010 + 3 * 16.
        const QPoint tile3(3 * 16 + 8, 8);
        QTest::mouseDClick(preview.tileArea(), Qt::LeftButton, {}, tile3);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0][0].value<std::int32_t>(), 0x8040);
        QCOMPARE(shown[0][1].value<PageGrid::PageStart>(), PageGrid::PageStart::PageOfOffset);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0][0].value<std::int32_t>(), 0x8040);
        QCOMPARE(f.selection.offset(), 0x8040);
        QCOMPARE(f.grid().viewStart(), 0x8040 / PageSize * PageSize);

        auto& all = static_cast<FindAllWindow&>(f.show(QStringLiteral("findAll")));
        QSignalSpy allShown(&all, &ToolWindow::showRequested);
        all.patternEdit()->setText(QStringLiteral("25 26"));
        QTest::keyClick(all.patternEdit(), Qt::Key_Return);
        QTest::keyClick(all.hitView(), Qt::Key_Return);
        QCOMPARE(allShown.size(), 1);
        QCOMPARE(allShown[0][1].value<PageGrid::PageStart>(), PageGrid::PageStart::AtOffset);
        const auto hit = allShown[0][0].value<std::int32_t>();
        QCOMPARE(f.selection.offset(), hit);
        QCOMPARE(f.grid().viewStart(), hit);
    }
};

QTEST_MAIN(TestToolWindows)
#include "tst_toolwindows.moc"
