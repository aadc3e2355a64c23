#include "romdocument.h"
#include "testfiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

QByteArray Bytes(const RomDocument& document)
{
    return testsupport::BufferBytes(document);
}

struct Opened {
    QTemporaryDir dir;
    RomDocument document;
    QString path;

    explicit Opened(const QByteArray& bytes) : path(dir.filePath(QStringLiteral("rom.nes")))
    {
        WriteFile(path, bytes);
        const FileResult result = document.Open(path);
        QVERIFY(result.ok());
    }
};

using Change = QPair<int, RomDocument::Cause>;

QList<Change> Changes(const QSignalSpy& spy)
{
    QList<Change> out;
    for (const QList<QVariant>& args : spy)
        out << Change(args[0].toInt(), args[1].value<RomDocument::Cause>());
    return out;
}

}  // namespace

class TestRomDocument : public QObject {
    Q_OBJECT

private slots:
    // Each change of a byte is one step; undo and redo write the old and the
    // new value back and say why, so a view can tell them from the edit itself.
    void stepsAndSignals()
    {
        Opened o("\x01\x02\x03\x04");
        QSignalSpy changed(&o.document, &RomDocument::BytesChanged);
        QSignalSpy length(&o.document, &RomDocument::LengthChanged);

        QVERIFY(o.document.SetByte(2, 0x30));
        QVERIFY(o.document.SetByte(0, 0x11));
        QCOMPARE(Bytes(o.document), QByteArray("\x11\x02\x30\x04"));
        QCOMPARE(o.document.History().count(), 2);
        QCOMPARE(o.document.History().undoText(), QStringLiteral("Colour Change"));

        o.document.History().undo();
        QCOMPARE(Bytes(o.document), QByteArray("\x01\x02\x30\x04"));
        o.document.History().undo();
        QCOMPARE(Bytes(o.document), QByteArray("\x01\x02\x03\x04"));
        o.document.History().redo();
        QCOMPARE(Bytes(o.document), QByteArray("\x01\x02\x30\x04"));

        const QList<Change> expected = {
            {2, RomDocument::Cause::Edit}, {0, RomDocument::Cause::Edit}, {0, RomDocument::Cause::Undo},
            {2, RomDocument::Cause::Undo}, {2, RomDocument::Cause::Redo},
        };
        QCOMPARE(Changes(changed), expected);
        QCOMPARE(length.count(), 0);
    }

    void setByteRecordsOnlyChanges_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the value it has") << qint64(1) << 0x02 << true;
        QTest::newRow("below the buffer") << qint64(-1) << 0x05 << false;
        QTest::newRow("just past the end") << qint64(4) << 0x05 << false;
        QTest::newRow("far past the end") << qint64(0xFFFFFFFF) << 0x05 << false;
    }
    void setByteRecordsOnlyChanges()
    {
        QFETCH(qint64, offset);
        QFETCH(int, value);
        QFETCH(bool, accepted);
        Opened o("\x01\x02\x03\x04");
        QSignalSpy changed(&o.document, &RomDocument::BytesChanged);
        QCOMPARE(o.document.SetByte(offset, static_cast<std::uint8_t>(value)), accepted);
        QCOMPARE(Bytes(o.document), QByteArray("\x01\x02\x03\x04"));
        QCOMPARE(o.document.History().count(), 0);
        QCOMPARE(changed.count(), 0);
    }

    // Open replaces the bytes and forgets the history; a refused or failed
    // open keeps both, and the path a save goes to.
    void openAndHistory_data()
    {
        QTest::addColumn<QString>("second");  // "large", "directory" or "good"
        QTest::addColumn<bool>("replaced");
        QTest::newRow("a good file") << "good" << true;
        QTest::newRow("too large") << "large" << false;
        QTest::newRow("a directory") << "directory" << false;
    }
    void openAndHistory()
    {
        QFETCH(QString, second);
        QFETCH(bool, replaced);
        Opened o("\x01\x02\x03\x04");
        QVERIFY(o.document.SetByte(1, 0x22));
        const QString other = o.dir.filePath(QStringLiteral("other.nes"));
        FileResult::Status status = FileResult::Status::Ok;
        if (second == QLatin1String("large")) {
            WriteFile(other, QByteArray(MaxRomFileSize + 1, '\x0F'));
            status = FileResult::Status::TooLarge;
        } else if (second == QLatin1String("directory")) {
            QVERIFY(QDir().mkdir(other));
            status = FileResult::Status::Failed;
        } else {
            WriteFile(other, "\x0A\x0B");
        }

        const FileResult result = o.document.Open(other);

        QCOMPARE(result.status, status);
        QCOMPARE(result.error.isEmpty(), status != FileResult::Status::Failed);
        QCOMPARE(Bytes(o.document), replaced ? QByteArray("\x0A\x0B") : QByteArray("\x01\x22\x03\x04"));
        QCOMPARE(o.document.Path(), replaced ? other : o.path);
        QCOMPARE(o.document.History().count(), replaced ? 0 : 1);
    }

    // Save writes what the buffer holds now and marks that point clean; steps
    // taken back after it are written by the next save.
    void saveMarksClean()
    {
        Opened o("\x01\x02\x03\x04");
        QVERIFY(o.document.History().isClean());
        QVERIFY(o.document.SetByte(3, 0x3F));
        QVERIFY(!o.document.History().isClean());
        QVERIFY(o.document.Save().ok());
        QVERIFY(o.document.History().isClean());
        QCOMPARE(ReadFile(o.path), QByteArray("\x01\x02\x03\x3F"));

        o.document.History().undo();
        QVERIFY(!o.document.History().isClean());
        QVERIFY(o.document.Save().ok());
        QCOMPARE(ReadFile(o.path), QByteArray("\x01\x02\x03\x04"));
        o.document.History().redo();
        QCOMPARE(Bytes(o.document), QByteArray("\x01\x02\x03\x3F"));
    }
};

QTEST_GUILESS_MAIN(TestRomDocument)
#include "tst_romdocument.moc"
