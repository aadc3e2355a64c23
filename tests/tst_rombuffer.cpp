/*
 * Tests loading files into a buffer, editing single bytes and saving them back, on real files in a
 * temporary directory. A test typically writes a file, loads it, changes the buffer or the disk,
 * saves, and compares the bytes read back. The rule checked throughout is that a failed load or
 * save leaves the buffer as it was and reports its status. The special cases rely on Linux: FIFOs,
 * devices, /proc files and a limit on file size stand in for what goes wrong on a real disk.
 */
#include "filewrite.h"
#include "rombuffer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Fills a file so that misplaced bytes show. Within 256 bytes the step of 7 gives each value once,
// and i / 256 shifts the next stretch by one: byte 0 is 0, while byte 256 is 1792 + 1 = 1793, cut
// to 1. Neighbouring blocks therefore differ, though the whole repeats after 65536 bytes.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// A failed check in here returns from this helper and marks the test as failed, but the caller
// goes on. The file is closed when f leaves scope, so its bytes are flushed before the caller
// loads it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

// Makes a deep copy, so the result can serve as a snapshot that later changes to the buffer do not
// touch.
QByteArray bytesOf(const RomBuffer& buffer)
{
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

}  // namespace

class TestRomBuffer : public QObject {
    Q_OBJECT

private:
    // One directory serves all tests and rows of the run and is removed with the object. Files
    // from earlier rows are still there, so a test that needs a path to be missing must use a name
    // no other test writes.
    QTemporaryDir dir;
    QString pathOf(const QString& name) const { return dir.filePath(name); }

private slots:
    void lastPageNumbers_data()
    {
        // A page holds 160 bytes, so the last page is (size - 1) / 160: 160 bytes end on page 0
        // and 161 on page 1. An empty buffer has page 0 as well.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("lastPage");
        QTest::newRow("empty") << qint64(0) << 0;
        QTest::newRow("one byte") << qint64(1) << 0;
        QTest::newRow("one full page") << qint64(160) << 0;
        QTest::newRow("one byte into page 1") << qint64(161) << 1;
        QTest::newRow("two full pages") << qint64(320) << 1;
        QTest::newRow("one byte into page 2") << qint64(321) << 2;
        // Page 32766 as the last page means a size from 5,242,561 to 5,242,720 bytes, so changing
        // the limit beyond that range needs a new number here.
        QTest::newRow("largest accepted file") << qint64(MaxRomFileSize) << 32766;
    }
    void lastPageNumbers()
    {
        QFETCH(qint64, size);
        QFETCH(int, lastPage);
        const QString path = pathOf(QStringLiteral("size.bin"));
        writeFile(path, pattern(size));
        RomBuffer buffer;
        QCOMPARE(loadRomFile(buffer, path).status, FileResult::Status::Ok);
        QCOMPARE(buffer.size(), size);
        QCOMPARE(int(lastPageNumber(buffer)), lastPage);
    }

    void loadReadsEveryByteInOrder()
    {
        const QString path = pathOf(QStringLiteral("max.bin"));
        const QByteArray content = pattern(MaxRomFileSize);
        writeFile(path, content);
        RomBuffer buffer;
        QCOMPARE(loadRomFile(buffer, path).status, FileResult::Status::Ok);
        QCOMPARE(bytesOf(buffer), content);
    }

    // A refused file leaves the buffer on what it held: nothing, or the file before.
    void tooLargeIsRefused_data()
    {
        QTest::addColumn<qint64>("heldBefore");
        // A negative value means that nothing is loaded first, and the buffer must then stay
        // empty.
        QTest::newRow("as the first file") << qint64(-1);
        QTest::newRow("after a loaded file") << qint64(1000);
    }
    void tooLargeIsRefused()
    {
        QFETCH(qint64, heldBefore);
        RomBuffer buffer;
        QByteArray before;
        if (heldBefore >= 0) {
            before = pattern(heldBefore);
            writeFile(pathOf(QStringLiteral("small.bin")), before);
            QCOMPARE(loadRomFile(buffer, pathOf(QStringLiteral("small.bin"))).status, FileResult::Status::Ok);
        }
        const QString big = pathOf(QStringLiteral("big.bin"));
        // The smallest size that must be refused; the largest accepted one is loaded in the test
        // before.
        const QByteArray bigContent = pattern(MaxRomFileSize + 1);
        writeFile(big, bigContent);

        QCOMPARE(loadRomFile(buffer, big).status, FileResult::Status::TooLarge);
        QCOMPARE(bytesOf(buffer), before);
        // The load may create a missing file, so the refused one is checked to be untouched on
        // disk.
        QCOMPARE(readFile(big), bigContent);
    }

    void missingPathIsCreatedEmpty()
    {
        const QString path = pathOf(QStringLiteral("new.nes"));
        RomBuffer buffer;
        // Bytes already in the buffer show that the load empties it, and not merely that a new
        // buffer is empty.
        buffer.replace({1, 2, 3});
        QCOMPARE(loadRomFile(buffer, path).status, FileResult::Status::Ok);
        QVERIFY(buffer.empty());
        QCOMPARE(int(lastPageNumber(buffer)), 0);
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFile(path).size(), 0);
    }

    // Told not to create it, the load fails with the system's reason and leaves the buffer.
    void missingPathRefused()
    {
        const QString path = pathOf(QStringLiteral("typo.nes"));
        RomBuffer buffer;
        buffer.replace({1, 2, 3});
        // Without this argument the same call would create the file, as the test before shows.
        const FileResult result = loadRomFile(buffer, path, MissingFile::Refuse);
        QCOMPARE(result.status, FileResult::Status::Failed);
        QCOMPARE(result.error, QStringLiteral("No such file or directory"));
        QCOMPARE(buffer.size(), 3);
        QVERIFY(!QFile::exists(path));
    }

    // Whatever cannot be read fails back to the caller and leaves the buffer alone.
    void unreadableLeavesBuffer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("a directory") << QStringLiteral("adir");
        QTest::newRow("under a missing directory") << QStringLiteral("missing/dir/rom.nes");
        // This device never reaches an end, so reading until the end would not return.
        QTest::newRow("a device") << QStringLiteral("/dev/zero");
        QTest::newRow("a FIFO with no writer") << QStringLiteral("fifo");
    }
    void unreadableLeavesBuffer()
    {
        QFETCH(QString, path);
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("adir")));
        // Opening a FIFO for reading would wait for a writer forever; it must be refused.
        if (!QFile::exists(pathOf(QStringLiteral("fifo"))))
            QCOMPARE(mkfifo(QFile::encodeName(pathOf(QStringLiteral("fifo"))).constData(), 0600), 0);
        // Absolute paths such as the device are used as they stand; the others are placed in the
        // temporary directory.
        const QString full = path.startsWith(QLatin1Char('/')) ? path : pathOf(path);
        RomBuffer buffer;
        buffer.replace({9, 8, 7});
        const FileResult result = loadRomFile(buffer, full);
        QCOMPARE(result.status, FileResult::Status::Failed);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(bytesOf(buffer), QByteArray("\x09\x08\x07"));
    }

    void saveRoundTrip_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<qint64>>("edits");
        QTest::newRow("no edits") << qint64(40000) << QList<qint64>{};
        QTest::newRow("one edit") << qint64(40000) << QList<qint64>{12345};
        // With 321 bytes the valid offsets are 0 to 320, so both edges are edited.
        QTest::newRow("first and last byte") << qint64(321) << QList<qint64>{0, 320};
        QTest::newRow("empty file") << qint64(0) << QList<qint64>{};
    }
    void saveRoundTrip()
    {
        QFETCH(qint64, size);
        QFETCH(QList<qint64>, edits);
        const QString path = pathOf(QStringLiteral("rom.nes"));
        QByteArray expected = pattern(size);
        writeFile(path, expected);
        RomBuffer buffer;
        QCOMPARE(loadRomFile(buffer, path).status, FileResult::Status::Ok);
        for (qint64 at : edits) {
            // The complement differs from the old byte whatever that was, so a lost edit cannot go
            // unnoticed. At offset 12345 the file holds BF, and the edit writes 40.
            const auto value = static_cast<std::uint8_t>(~expected[at]);
            QVERIFY(buffer.setByte(at, value));
            expected[at] = static_cast<char>(value);
        }
        QVERIFY(saveRomFile(buffer, path).ok());
        QCOMPARE(readFile(path), expected);
    }

    // Saving needs the right to write, not to read. (Run as root, permission
    // bits do not bite, so only a run as an ordinary user can catch this.)
    void saveToWriteOnlyFile()
    {
        const QString path = pathOf(QStringLiteral("writeonly.nes"));
        writeFile(path, QByteArray("\x01\x02\x03\x04\x05", 5));
        RomBuffer buffer;
        buffer.replace({0x0F, 0x16});
        // With the read right gone, a save that opened the file for reading and writing would
        // fail.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        const FileResult result = saveRomFile(buffer, path);
        // The read right comes back before the result is checked, since the comparison below has
        // to read the file and a failed check would leave the test early.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY2(result.ok(), qPrintable(result.error));
        // The buffer holds two bytes and the file five, so 0F 16 replace the start and 03 04 05
        // stay. Saving keeps the tail unless told to cut it.
        QCOMPARE(readFile(path), QByteArray("\x0F\x16\x03\x04\x05", 5));
    }

    void setByteOutsideWritesNothing_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::newRow("-1") << qint64(-1);
        // Four bytes have the offsets 0 to 3, so the size itself is the first one outside.
        QTest::newRow("size") << qint64(4);
        QTest::newRow("0xFFFFFFFF") << qint64(0xFFFFFFFF);
    }
    void setByteOutsideWritesNothing()
    {
        QFETCH(qint64, offset);
        RomBuffer buffer;
        buffer.replace({1, 2, 3, 4});
        QVERIFY(!buffer.setByte(offset, 0xEE));
        QCOMPARE(bytesOf(buffer), QByteArray("\x01\x02\x03\x04"));
    }

    // The file changes on disk between load and save: the save writes the
    // buffer over its start and leaves anything past the buffer alone.
    // With the tail cut, the file ends up holding exactly the buffer.
    void saveOverChangedFile_data()
    {
        QTest::addColumn<QByteArray>("onDisk");     // written after the load; "-" deletes the file
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QByteArray>("afterSave");
        // The buffer is loaded as 01 02 03 04 and edited to 01 3F 03 04. Saved over six bytes, it
        // replaces the first four and leaves 0E 0F.
        QTest::newRow("grown: tail kept") << QByteArray("\x0A\x0B\x0C\x0D\x0E\x0F", 6) << false
                                          << QByteArray("\x01\x3F\x03\x04\x0E\x0F", 6);
        // Writing back the edited byte alone would leave the other places wrong, so the whole
        // buffer must be written.
        QTest::newRow("shrunk: written whole again") << QByteArray("\x0A", 1) << false
                                                     << QByteArray("\x01\x3F\x03\x04", 4);
        QTest::newRow("deleted: recreated") << QByteArray("-") << false << QByteArray("\x01\x3F\x03\x04", 4);
        QTest::newRow("grown, cut: tail dropped") << QByteArray("\x0A\x0B\x0C\x0D\x0E\x0F", 6) << true
                                                  << QByteArray("\x01\x3F\x03\x04", 4);
        QTest::newRow("shrunk, cut: written whole again") << QByteArray("\x0A", 1) << true
                                                          << QByteArray("\x01\x3F\x03\x04", 4);
        QTest::newRow("deleted, cut: recreated") << QByteArray("-") << true << QByteArray("\x01\x3F\x03\x04", 4);
    }
    void saveOverChangedFile()
    {
        QFETCH(QByteArray, onDisk);
        QFETCH(bool, cut);
        QFETCH(QByteArray, afterSave);
        const QString path = pathOf(QStringLiteral("changed.nes"));
        writeFile(path, QByteArray("\x01\x02\x03\x04", 4));
        RomBuffer buffer;
        QCOMPARE(loadRomFile(buffer, path).status, FileResult::Status::Ok);
        QVERIFY(buffer.setByte(1, 0x3F));
        // The load is done by now, so the change on disk must not show up in the buffer. The dash
        // is a sign for deletion and is never written as content.
        if (onDisk == "-")
            QVERIFY(QFile::remove(path));
        else
            writeFile(path, onDisk);
        QVERIFY(saveRomFile(buffer, path, cut ? FileTail::Cut : FileTail::Keep).ok());
        QCOMPARE(readFile(path), afterSave);
    }

    // A whole file read under a limit of 4 bytes; nothing is created or left half-read.
    void readWholeFileLimits_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("content");  // written first, unless the path is special
        QTest::addColumn<int>("status");
        QTest::newRow("empty") << "empty.bin" << QByteArray("") << int(FileResult::Status::Ok);
        QTest::newRow("at the limit") << "four.bin" << QByteArray("\x01\x02\x03\x04") << int(FileResult::Status::Ok);
        QTest::newRow("one byte over the limit") << "five.bin" << QByteArray("\x01\x02\x03\x04\x05")
                                                 << int(FileResult::Status::TooLarge);
        // Unlike a ROM load with its default argument, this read must fail on a missing path and
        // not create it.
        QTest::newRow("missing") << "missing.bin" << QByteArray() << int(FileResult::Status::Failed);
        QTest::newRow("a directory") << "adir" << QByteArray() << int(FileResult::Status::Failed);
        QTest::newRow("a device") << "/dev/zero" << QByteArray() << int(FileResult::Status::Failed);
        QTest::newRow("a FIFO with no writer") << "fifo" << QByteArray() << int(FileResult::Status::Failed);
    }
    void readWholeFileLimits()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("adir")));
        if (!QFile::exists(pathOf(QStringLiteral("fifo"))))
            QCOMPARE(mkfifo(QFile::encodeName(pathOf(QStringLiteral("fifo"))).constData(), 0600), 0);
        const QString full = path.startsWith(QLatin1Char('/')) ? path : pathOf(path);
        // The ending tells the ordinary files from the directory, device and FIFO, which must not
        // be overwritten. missing.bin has the ending too but must stay absent.
        const bool written = path.endsWith(QLatin1String(".bin")) && path != QLatin1String("missing.bin");
        if (written)
            writeFile(full, content);
        // Old content in the output shows whether a refused read left it alone. A successful one
        // must replace it, even with nothing for the empty file.
        ByteVector bytes{9, 8, 7};
        const FileResult result = readWholeFile(full, 4, bytes);
        QCOMPARE(int(result.status), status);
        // The error text belongs to failures of the system. A file over the limit is told by its
        // status, with the text left empty.
        QCOMPARE(result.error.isEmpty(), result.status != FileResult::Status::Failed);
        const QByteArray got(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        QCOMPARE(got, result.ok() ? content : QByteArray("\x09\x08\x07"));
        // For missing.bin both sides of the or are false, so it must still not exist. The
        // directory, device and FIFO do not end in .bin, so they are expected to be there.
        QCOMPARE(QFile::exists(full), written || !path.endsWith(QLatin1String(".bin")));
    }

    // Files of /proc report a length of 0: they are read to their end, and
    // refused once they give more than the limit. limit -1: a ROM, as loaded.
    void filesThatReportNoLength_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("status");
        // For refused rows this is the old content 09 08 07, which must still be in place.
        QTest::addColumn<QByteArray>("start");  // how the bytes read begin
        const int ok = int(FileResult::Status::Ok);
        const int tooLarge = int(FileResult::Status::TooLarge);
        QTest::newRow("a status file as a ROM") << "/proc/self/status" << qint64(-1) << ok << QByteArray("Name:\t");
        QTest::newRow("a status file under a large limit") << "/proc/self/status" << qint64(1 << 20) << ok
                                                          << QByteArray("Name:\t");
        QTest::newRow("a status file over a small limit") << "/proc/self/status" << qint64(16) << tooLarge
                                                          << QByteArray("\x09\x08\x07");
        // Linux and its newline make six bytes, so a limit of 6 accepts the file and 5 refuses it.
        QTest::newRow("at the limit") << "/proc/sys/kernel/ostype" << qint64(6) << ok << QByteArray("Linux\n");
        QTest::newRow("one byte over the limit") << "/proc/sys/kernel/ostype" << qint64(5) << tooLarge
                                                 << QByteArray("\x09\x08\x07");
    }
    void filesThatReportNoLength()
    {
        QFETCH(QString, path);
        QFETCH(qint64, limit);
        QFETCH(int, status);
        QFETCH(QByteArray, start);
        // Confirms what the test depends on: the size cannot tell how much there is to read, or
        // that the limit is passed.
        QCOMPARE(QFileInfo(path).size(), 0);
        QByteArray got;
        FileResult result;
        if (limit < 0) {
            RomBuffer buffer;
            buffer.replace({9, 8, 7});
            result = loadRomFile(buffer, path, MissingFile::Refuse);
            got = bytesOf(buffer);
        } else {
            ByteVector bytes{9, 8, 7};
            result = readWholeFile(path, limit, bytes);
            got = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        }
        QCOMPARE(int(result.status), status);
        QVERIFY2(got.startsWith(start), got.constData());
        if (result.ok())
            QVERIFY(got.contains('\n'));
    }

    void failedSaveIsReported_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("under a missing directory") << dir.filePath(QStringLiteral("missing/rom.nes"));
        QTest::newRow("a directory") << dir.path();
        // Opening a FIFO for writing would normally wait for a reader, so the save has to refuse
        // it rather than hang.
        QTest::newRow("a FIFO in the file's place") << dir.filePath(QStringLiteral("fifo"));
    }
    void failedSaveIsReported()
    {
        QFETCH(QString, path);
        if (path.endsWith(QLatin1String("fifo")) && !QFile::exists(path))
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        RomBuffer buffer;
        buffer.replace({1, 2, 3});
        const FileResult result = saveRomFile(buffer, path);
        QVERIFY(!result.ok());
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(bytesOf(buffer), QByteArray("\x01\x02\x03"));
    }

    // A write that fails halfway (here the file-size limit stops it) is reported,
    // and the buffer is left as it was.
    void writeFailureIsReported()
    {
        const QString path = pathOf(QStringLiteral("limited.nes"));
        writeFile(path, pattern(4096));
        RomBuffer buffer;
        QCOMPARE(loadRomFile(buffer, path).status, FileResult::Status::Ok);
        // The edit lies beyond the 1024 bytes allowed below, so the write fails even if no more
        // than the changed byte is written.
        QVERIFY(buffer.setByte(4000, 0xAB));
        const QByteArray inMemory = bytesOf(buffer);

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write return an error that the save can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Lowering the soft limit alone keeps the hard one, so the old value can be restored
        // without special rights.
        limited.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const FileResult result = saveRomFile(buffer, path);
        // Both settings hold for the whole process and are put back before the checks. A failed
        // check returns at once and would otherwise leave later writes limited.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!result.ok());
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(bytesOf(buffer), inMemory);
    }
};

// Runs the tests without a graphical application, so no display is needed. The .moc include after
// it supplies the meta-object code for a Q_OBJECT class declared in a source file.
QTEST_GUILESS_MAIN(TestRomBuffer)
#include "tst_rombuffer.moc"
