// Every write of a file: the whole-file write a patch export uses, Save As and
// Save. A write that fails says why and leaves the old file exactly as it was;
// one that succeeds leaves exactly the file it promises.
#include "faults.h"
#include "filewrite.h"
#include "ipsbytes.h"
#include "patchfile.h"
#include "romdocument.h"
#include "steps.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::bufferBytes;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

enum class Operation { WholeFile, SaveAs, Save };
enum class Fault { FullDisk, NoRoom, FileSizeLimit, UnwritableFolder, Folder };

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed + i / 251) & 0xFF);
    return bytes;
}

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// The names in a folder and what each is, so a stray temporary file shows.
QStringList listing(const QString& folder)
{
    QStringList out;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries)
        out << entry.fileName() + (entry.isDir() ? QStringLiteral("/") : QStringLiteral(" %1").arg(entry.size()));
    return out;
}

// The file's bytes, or what else stands at path.
QByteArray contentAt(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return "link to " + QFile::encodeName(info.symLinkTarget());
    if (info.isDir())
        return "folder of " + QByteArray::number(QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
    return readFile(path);
}

// All of a document a failed write must leave alone.
QStringList stateOf(const RomDocument& document)
{
    const QUndoStack& history = document.history();
    return {QStringLiteral("bytes %1 %2")
                .arg(document.size())
                .arg(QString::fromLatin1(QCryptographicHash::hash(bufferBytes(document), QCryptographicHash::Sha1).toHex())),
            QStringLiteral("history %1 at %2, clean %3").arg(history.count()).arg(history.index()).arg(history.cleanIndex()),
            QStringLiteral("path ") + document.path()};
}

std::uint64_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QString ownerOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return QStringLiteral("%1:%2").arg(info.st_uid).arg(info.st_gid);
}

QFile::Permissions permissionsOf(const QString& path)
{
    return QFileInfo(path).permissions();
}

// Where a save finds its file: in a plain folder, through a symbolic link, or
// in a folder that takes no new file.
enum class Place { Folder, Link, UnwritableFolder };
// What the document and the file went through since the open.
enum class History { Edit, GrownOnDisk, CuttingPatch, CuttingPatchOverGrown, GrowingPatch };

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

nlink_t linksOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_nlink : 0;
}

// The uid and gid of "nobody", which owns no file of the suite's own.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// Runs the scope as an ordinary user, real and effective ids both, so that
// access() answers for that user too; root keeps its saved id to come back.
class AsUser {
public:
    AsUser(uid_t user, gid_t group)
    {
        groups_.resize(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))));
        ok_ = ::geteuid() == 0 && ::getgroups(static_cast<int>(groups_.size()), groups_.data()) >= 0 &&
              ::setgroups(0, nullptr) == 0 && ::setresgid(group, group, 0) == 0 && ::setresuid(user, user, 0) == 0;
    }
    ~AsUser()
    {
        // Back to root before the groups, which only root may set.
        if (::setresuid(0, 0, 0) == 0) {
            (void)::setresgid(0, 0, 0);
            (void)::setgroups(groups_.size(), groups_.data());
        }
    }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;
    bool ok() const { return ok_; }

private:
    std::vector<gid_t> groups_;
    bool ok_ = false;
};

constexpr QFile::Permissions OwnerReadWriteGroupRead =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;

}  // namespace

class TestFileWrite : public QObject {
    Q_OBJECT

private slots:
    // ---- writes that fail ----

    void failedWrites_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<Fault>("fault");
        const std::pair<Operation, const char*> operations[] = {
            {Operation::WholeFile, "whole-file write"}, {Operation::SaveAs, "Save As"}, {Operation::Save, "Save"}};
        const std::pair<Fault, const char*> kinds[] = {{Fault::FullDisk, "a file system that fills up"},
                                                       {Fault::NoRoom, "a full file system, a few bytes"},
                                                       {Fault::FileSizeLimit, "a file-size limit"},
                                                       {Fault::UnwritableFolder, "a read-only folder"},
                                                       {Fault::Folder, "a folder in the file's place"}};
        for (const auto& [operation, name] : operations)
            for (const auto& [fault, cause] : kinds)
                QTest::addRow("%s, %s", name, cause) << operation << fault;
    }
    void failedWrites()
    {
        QFETCH(Operation, operation);
        QFETCH(Fault, fault);
        // A few bytes fit into the file's buffer, where the system's "no space"
        // first shows when the file is closed; more are written at once.
        const int size = fault == Fault::NoRoom ? 64 : 40 * 1024;
        std::optional<faults::SmallFileSystem> disk;
        QTemporaryDir plain;
        QString folder = plain.path();
        if (fault == Fault::FullDisk || fault == Fault::NoRoom) {
            disk.emplace(256);
            if (!disk->ok())
                QSKIP("no file system can be mounted here");
            folder = disk->path();
        }
        const QString target = QDir(folder).filePath(QStringLiteral("rom.nes"));
        QVERIFY(writeFile(target, pattern(size, 1)));

        // Save writes the file the document came from; the others write a file
        // over the target from a document opened elsewhere.
        QTemporaryDir elsewhere;
        const QString source =
            operation == Operation::Save ? target : elsewhere.filePath(QStringLiteral("source.nes"));
        if (operation != Operation::Save)
            QVERIFY(writeFile(source, pattern(size, 2)));
        RomDocument document;
        QVERIFY(document.open(source).ok());
        QVERIFY(document.setByte(10, static_cast<std::uint8_t>(~document.bytes()[10])));
        const QByteArray content = bufferBytes(document);
        if (fault == Fault::Folder) {
            QVERIFY(QFile::remove(target));
            QVERIFY(QDir(folder).mkdir(QStringLiteral("rom.nes")));
        }

        QString expected;
        FileResult result;
        QStringList before;
        QByteArray onDisk;
        QStringList state;
        {
            std::optional<faults::FileSizeLimit> limit;
            std::optional<faults::Unwritable> lockedFolder;
            std::optional<faults::Unwritable> lockedFile;
            switch (fault) {
            case Fault::FullDisk:
            case Fault::NoRoom:
                QVERIFY(disk->fill(fault == Fault::NoRoom ? 0 : 8 * 1024));
                expected = QStringLiteral("No space left on device");
                break;
            case Fault::FileSizeLimit:
                limit.emplace(16 * 1024);
                QVERIFY(limit->ok());
                expected = QStringLiteral("File too large");
                break;
            case Fault::UnwritableFolder:
                lockedFolder.emplace(folder);
                if (!lockedFolder->ok())
                    QSKIP("this file system cannot make a folder read-only for root");
                // A writable file in such a folder is saved in place, so Save fails only when it is not.
                if (operation == Operation::Save) {
                    lockedFile.emplace(target);
                    QVERIFY(lockedFile->ok());
                }
                expected = faults::Unwritable::reason();
                break;
            case Fault::Folder:
                expected = QStringLiteral("Is a directory");
                break;
            }
            before = listing(folder);
            onDisk = contentAt(target);
            state = stateOf(document);
            result = operation == Operation::WholeFile ? writeWholeFile(target, bytesOf(content))
                     : operation == Operation::SaveAs  ? document.saveAs(target)
                                                       : document.save();
        }

        QCOMPARE(result.status, FileResult::Status::Failed);
        QCOMPARE(result.error, expected);
        QCOMPARE(contentAt(target), onDisk);
        QCOMPARE(listing(folder), before);
        QCOMPARE(stateOf(document), state);
    }

    // Whatever stands where no regular file could take its place is refused
    // before anything is written.
    void refusedTargets_data()
    {
        QTest::addColumn<QString>("name");  // in the test's folder; "/..." as it stands
        QTest::addColumn<QString>("reason");
        QTest::newRow("a FIFO") << "fifo" << "Not a regular file";
        QTest::newRow("a device") << "/dev/null" << "Not a regular file";
        QTest::newRow("in a missing folder") << "missing/rom.nes" << "No such file or directory";
        QTest::newRow("a ring of links") << "ring1" << "Too many levels of symbolic links";
        QTest::newRow("no path") << "" << "No such file or directory";
    }
    void refusedTargets()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("ring2"), dir.filePath(QStringLiteral("ring1"))));
        QVERIFY(QFile::link(QStringLiteral("ring1"), dir.filePath(QStringLiteral("ring2"))));
        const QString path = name.isEmpty() || name.startsWith(QLatin1Char('/')) ? name : dir.filePath(name);
        const QStringList before = listing(dir.path());
        const QFileInfo was(path);

        const FileResult result = writeWholeFile(path, bytesOf("\x01\x02\x03"));

        QCOMPARE(result.status, FileResult::Status::Failed);
        QCOMPARE(result.error, reason);
        QCOMPARE(listing(dir.path()), before);
        QCOMPARE(QFileInfo(path).isFile(), was.isFile());
        if (path == QLatin1String("/dev/null")) {
            struct stat info {};
            QCOMPARE(::stat("/dev/null", &info), 0);
            QVERIFY(S_ISCHR(info.st_mode));
        }
    }

    // ---- writes that succeed ----

    // The file holds exactly the bytes, keeps its permission bits, and a link
    // stays a link to the same file.
    void wholeFileWrites_data()
    {
        QTest::addColumn<QByteArray>("old");  // "-": no file there
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("throughLink");
        const QByteArray small("\x0F\x16\x27\x38", 4);
        QTest::newRow("a new file") << QByteArray("-") << small << false;
        QTest::newRow("over a longer file") << pattern(5000, 3) << small << false;
        QTest::newRow("over a shorter file") << small << pattern(5000, 3) << false;
        QTest::newRow("no bytes") << pattern(5000, 3) << QByteArray() << false;
        QTest::newRow("through a link") << pattern(5000, 3) << small << true;
        QTest::newRow("through a link to nothing") << QByteArray("-") << small << true;
    }
    void wholeFileWrites()
    {
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        const QString file = dir.filePath(QStringLiteral("real/patch.ips"));
        const QString path = throughLink ? dir.filePath(QStringLiteral("link.ips")) : file;
        if (throughLink)
            QVERIFY(QFile::link(QStringLiteral("real/patch.ips"), path));
        if (old != "-") {
            QVERIFY(writeFile(file, old));
            QVERIFY(QFile::setPermissions(file, OwnerReadWriteGroupRead));
        }

        const FileResult result = writeWholeFile(path, bytesOf(bytes));

        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(readFile(file), bytes);
        QCOMPARE(QFileInfo(path).isSymLink(), throughLink);
        QCOMPARE(QStringList(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::AllEntries | QDir::Hidden |
                                                                                   QDir::NoDotAndDotDot)),
                 QStringList{QStringLiteral("patch.ips")});
        if (old != "-")
            QCOMPARE(permissionsOf(file), OwnerReadWriteGroupRead);
    }

    // Save keeps the result it always gave, wherever the file is and whether
    // it is replaced (the usual way) or written in place (a folder that takes no new file).
    void saves_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<History>("history");
        QTest::addColumn<QByteArray>("file");
        const QByteArray rom = pattern(1000, 4);
        QByteArray edited = rom;
        edited[10] = '\x3F';
        const std::pair<Place, const char*> places[] = {
            {Place::Folder, "in its folder"}, {Place::Link, "through a link"},
            {Place::UnwritableFolder, "in a read-only folder"}};
        for (const auto& [place, where] : places) {
            QTest::addRow("an edit, %s", where) << place << History::Edit << edited;
            // Grown by another program after the open: its tail is no part of the ROM the program read.
            QTest::addRow("a file grown on disk, %s", where) << place << History::GrownOnDisk << edited;
            QTest::addRow("a cutting patch, %s", where) << place << History::CuttingPatch << rom.left(600);
            QTest::addRow("a cutting patch over a grown file, %s", where)
                << place << History::CuttingPatchOverGrown << rom.left(600);
            QTest::addRow("a growing patch, %s", where)
                << place << History::GrowingPatch << rom + QByteArray(20, '\x2A');
        }
    }
    void saves()
    {
        QFETCH(Place, place);
        QFETCH(History, history);
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        const QString real = dir.filePath(QStringLiteral("real/rom.nes"));
        QVERIFY(writeFile(real, pattern(1000, 4)));
        QVERIFY(QFile::setPermissions(real, OwnerReadWriteGroupRead));
        // Root saves another user's file: it stays that user's.
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(real).constData(), 65534, 65534), 0);
        const QString owner = ownerOf(real);
        QString path = real;
        if (place == Place::Link) {
            path = dir.filePath(QStringLiteral("link.nes"));
            QVERIFY(QFile::link(QStringLiteral("real/rom.nes"), path));
        }

        RomDocument document;
        QVERIFY(document.open(path).ok());
        using ipsbytes::ipsPatch;
        const auto apply = [&document](const QByteArray& patch) {
            return applyPatch(document, bytesOf(patch)).status == PatchResult::Status::Applied;
        };
        if (history == History::GrownOnDisk || history == History::CuttingPatchOverGrown) {
            QFile disk(real);
            QVERIFY(disk.open(QIODevice::Append));
            QCOMPARE(disk.write(QByteArray(50, '\x55')), qint64(50));
        }
        if (history == History::Edit || history == History::GrownOnDisk)
            QVERIFY(document.setByte(10, 0x3F));
        if (history == History::CuttingPatch || history == History::CuttingPatchOverGrown)
            QVERIFY(apply(ipsbytes::cut(600)));
        if (history == History::GrowingPatch)
            QVERIFY(apply(ipsPatch(ipsbytes::run(1000, 20, '\x2A'))));
        const std::uint64_t inode = inodeOf(real);
        const QStringList names = QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::AllEntries | QDir::Hidden);

        FileResult result;
        {
            std::optional<faults::Unwritable> locked;
            if (place == Place::UnwritableFolder) {
                locked.emplace(dir.filePath(QStringLiteral("real")));
                if (!locked->ok())
                    QSKIP("this file system cannot make a folder read-only for root");
            }
            result = document.save();
        }

        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(readFile(real), file);
        QVERIFY(document.history().isClean());
        QCOMPARE(permissionsOf(real), OwnerReadWriteGroupRead);
        QCOMPARE(ownerOf(real), owner);
        QCOMPARE(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::AllEntries | QDir::Hidden), names);
        if (place == Place::Link)
            QCOMPARE(QFileInfo(path).symLinkTarget(), real);
        // Replaced means a new file took the name; in place, the old one was written.
        QCOMPARE(inodeOf(real) == inode, place == Place::UnwritableFolder);
    }

    // Save As writes exactly the bytes and makes that file the save target,
    // with the length it gave the file: a later Save cuts it only below that.
    void saveAs_data()
    {
        QTest::addColumn<QString>("steps");  // after Save As: "undo", "redo", "save", "edit"
        QTest::addColumn<QByteArray>("newFile");
        const QByteArray rom = pattern(1000, 5);
        QByteArray edited = rom.left(600);
        edited[3] = '\x3F';
        QTest::newRow("Save As alone") << "" << rom.left(600);
        QTest::newRow("then an edit and Save") << "edit; save" << edited;
        QTest::newRow("then the cut undone and Save") << "undo; save" << rom;
        QTest::newRow("then the cut undone, Save, redone, Save") << "undo; save; redo; save" << rom.left(600);
    }
    void saveAs()
    {
        QFETCH(QString, steps);
        QFETCH(QByteArray, newFile);
        QTemporaryDir dir;
        const QString rom = dir.filePath(QStringLiteral("rom.nes"));
        const QString copy = dir.filePath(QStringLiteral("copy.nes"));
        QVERIFY(writeFile(rom, pattern(1000, 5)));
        // A longer file there before: Save As writes the bytes, not its tail.
        QVERIFY(writeFile(copy, pattern(3000, 6)));
        RomDocument document;
        QVERIFY(document.open(rom).ok());
        QCOMPARE(applyPatch(document, bytesOf(ipsbytes::cut(600))).status, PatchResult::Status::Applied);

        const FileResult result = document.saveAs(copy);

        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(document.path(), copy);
        QVERIFY(document.history().isClean());
        QCOMPARE(document.history().count(), 1);
        testsupport::runScript(steps, testsupport::documentSteps(document) +
                                          testsupport::StepActions{{QStringLiteral("edit"), [&document](const testsupport::Step&) {
                                                                        QVERIFY(document.setByte(3, 0x3F));
                                                                    }}});
        QCOMPARE(readFile(copy), newFile);
        QCOMPARE(readFile(rom), pattern(1000, 5));
    }

    // ---- names, modes and links ----

    // The temporary file of a replace has a short name of its own, so a name
    // as long as the system takes saves again and again.
    void longestName()
    {
        QTemporaryDir dir;
        const QString rom = dir.filePath(QStringLiteral("rom.nes"));
        QVERIFY(writeFile(rom, pattern(1000, 7)));
        const QString longest = dir.filePath(QString(251, QLatin1Char('n')) + QStringLiteral(".nes"));
        RomDocument document;
        QVERIFY(document.open(rom).ok());
        const FileResult first = document.saveAs(longest);
        QVERIFY2(first.ok(), qPrintable(first.error));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(document.setByte(i, 0x30));
            const FileResult saved = document.save();
            QVERIFY2(saved.ok(), qPrintable(saved.error));
            QCOMPARE(readFile(longest), bufferBytes(document));
        }
        const FileResult whole = writeWholeFile(longest, bytesOf(pattern(10, 8)));
        QVERIFY2(whole.ok(), qPrintable(whole.error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
    }

    // Every mode bit stays, with the owner and group, for root too; an
    // ordinary user keeps what it may. Groups: "own" the user's, "foreign" root's.
    void modes_data()
    {
        QTest::addColumn<bool>("asUser");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("foreignGroup");
        QTest::addColumn<int>("kept");  // -1: the save is refused and the file stays
        QTest::newRow("root, 0444") << false << 0444 << false << 0444;
        QTest::newRow("root, 0400") << false << 0400 << false << 0400;
        QTest::newRow("root, 02644") << false << 02644 << false << 02644;
        QTest::newRow("root, 04755") << false << 04755 << false << 04755;
        QTest::newRow("root, 01644") << false << 01644 << false << 01644;
        QTest::newRow("a user, 0644") << true << 0644 << false << 0644;
        QTest::newRow("a user, 02644 of its own group") << true << 02644 << false << 02644;
        QTest::newRow("a user, 04755") << true << 04755 << false << 04755;
        QTest::newRow("a user, 02644 of a group it is not in") << true << 02644 << true << 0644;
        QTest::newRow("a user, 0444") << true << 0444 << false << -1;
    }
    void modes()
    {
        QFETCH(bool, asUser);
        QFETCH(int, mode);
        QFETCH(bool, foreignGroup);
        QFETCH(int, kept);
        if (::geteuid() != 0)
            QSKIP("the file's owner, group and every mode bit can only be set up as root");
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QString rom = dir.filePath(QStringLiteral("rom.nes"));
        const QByteArray name = QFile::encodeName(rom);
        QVERIFY(writeFile(rom, pattern(1000, 9)));
        QCOMPARE(::chown(name.constData(), Nobody, foreignGroup ? 0 : NoGroup), 0);
        QCOMPARE(::chmod(name.constData(), static_cast<mode_t>(mode)), 0);

        FileResult result;
        QByteArray saved;
        {
            std::optional<AsUser> user;
            if (asUser) {
                user.emplace(Nobody, NoGroup);
                if (!user->ok())
                    QSKIP("the suite cannot switch to another user here");
            }
            RomDocument document;
            QVERIFY(document.open(rom).ok());
            QVERIFY(document.setByte(5, 0x3F));
            saved = bufferBytes(document);
            result = document.save();
        }

        if (kept < 0) {
            QCOMPARE(result.error, QStringLiteral("Permission denied"));
            QCOMPARE(readFile(rom), pattern(1000, 9));
            QCOMPARE(modeOf(rom), mode_t(mode));
            return;
        }
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(readFile(rom), saved);
        QCOMPARE(modeOf(rom), mode_t(kept));
        QCOMPARE(ownerOf(rom), QStringLiteral("%1:%2").arg(Nobody).arg(foreignGroup && !asUser ? 0 : NoGroup));
    }

    // A file of two names is written in place, so both keep sharing its bytes.
    void hardLinks_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("Save") << Operation::Save;
        QTest::newRow("Save As") << Operation::SaveAs;
    }
    void hardLinks()
    {
        QFETCH(Operation, operation);
        QTemporaryDir dir;
        const QString rom = dir.filePath(QStringLiteral("rom.nes"));
        const QString hard = dir.filePath(QStringLiteral("hard.nes"));
        const QString other = dir.filePath(QStringLiteral("other.nes"));
        QVERIFY(writeFile(rom, pattern(3000, 10)));
        QVERIFY(writeFile(other, pattern(1000, 11)));
        QCOMPARE(::link(QFile::encodeName(rom).constData(), QFile::encodeName(hard).constData()), 0);
        const std::uint64_t inode = inodeOf(rom);
        RomDocument document;
        QVERIFY(document.open(operation == Operation::Save ? rom : other).ok());
        QVERIFY(document.setByte(7, 0x3F));

        const FileResult result = operation == Operation::Save ? document.save() : document.saveAs(rom);

        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(readFile(rom), bufferBytes(document));
        QCOMPARE(readFile(hard), bufferBytes(document));
        QCOMPARE(inodeOf(rom), inode);
        QCOMPARE(linksOf(rom), nlink_t(2));
    }

    // A write in place that fails puts the old bytes back and says why.
    void failedWriteInPlace()
    {
        QTemporaryDir dir;
        const QString rom = dir.filePath(QStringLiteral("rom.nes"));
        const QString hard = dir.filePath(QStringLiteral("hard.nes"));
        const QByteArray old = pattern(4000, 12);
        QVERIFY(writeFile(rom, old));
        QCOMPARE(::link(QFile::encodeName(rom).constData(), QFile::encodeName(hard).constData()), 0);
        RomDocument document;
        QVERIFY(document.open(rom).ok());
        QCOMPARE(applyPatch(document, bytesOf(ipsbytes::ipsPatch(ipsbytes::run(4000, 40000, '\x2A')))).status,
                 PatchResult::Status::Applied);
        const QStringList state = stateOf(document);

        FileResult result;
        {
            faults::FileSizeLimit limit(16 * 1024);
            QVERIFY(limit.ok());
            result = document.save();
        }

        QCOMPARE(result.status, FileResult::Status::Failed);
        QCOMPARE(result.error, QStringLiteral("File too large"));
        QCOMPARE(readFile(rom), old);
        QCOMPARE(readFile(hard), old);
        QCOMPARE(stateOf(document), state);
    }

    // ---- the same file ----

    void sameFiles_data()
    {
        // "~/" is the test's folder, which is also the current one; a name in
        // it is made as a file, "link.nes" is a link to rom.nes, "hard.nes" a
        // hard link to it, "folder" a link to the test's folder itself and
        // "dangling.ips" a link to the missing "target.ips".
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("the same path") << "~/rom.nes" << "~/rom.nes" << true;
        QTest::newRow("relative and absolute") << "rom.nes" << "~/rom.nes" << true;
        QTest::newRow("through . and ..") << "~/sub/../rom.nes" << "~/./rom.nes" << true;
        QTest::newRow("a link and its file") << "~/link.nes" << "~/rom.nes" << true;
        QTest::newRow("a hard link") << "~/hard.nes" << "~/rom.nes" << true;
        QTest::newRow("through a linked folder") << "~/folder/rom.nes" << "~/rom.nes" << true;
        QTest::newRow("two files") << "~/rom.nes" << "~/other.nes" << false;
        QTest::newRow("a copy") << "~/rom.nes" << "~/copy.nes" << false;
        QTest::newRow("a new name, spelt twice") << "~/new.ips" << "~/sub/../new.ips" << true;
        QTest::newRow("a new name through a linked folder") << "~/folder/new.ips" << "~/new.ips" << true;
        QTest::newRow("a link to nothing and where it leads") << "~/dangling.ips" << "~/target.ips" << true;
        QTest::newRow("two new names") << "~/new.ips" << "~/newer.ips" << false;
        QTest::newRow("a new name and a file") << "~/new.ips" << "~/rom.nes" << false;
        QTest::newRow("a new name in a missing folder, twice") << "~/none/new.ips" << "~/none/./new.ips" << true;
        QTest::newRow("no path") << "" << "~/rom.nes" << false;
        QTest::newRow("no paths") << "" << "" << false;
    }
    void sameFiles()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QTemporaryDir dir;
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        QVERIFY(writeFile(dir.filePath(QStringLiteral("rom.nes")), "\x01\x02"));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("other.nes")), "\x03"));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("copy.nes")), "\x01\x02"));
        QVERIFY(QDir(root).mkdir(QStringLiteral("sub")));
        QVERIFY(QFile::link(QStringLiteral("rom.nes"), dir.filePath(QStringLiteral("link.nes"))));
        QCOMPARE(::link(QFile::encodeName(dir.filePath(QStringLiteral("rom.nes"))).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("hard.nes"))).constData()),
                 0);
        QVERIFY(QFile::link(root, dir.filePath(QStringLiteral("folder"))));
        QVERIFY(QFile::link(QStringLiteral("target.ips"), dir.filePath(QStringLiteral("dangling.ips"))));
        const auto place = [&dir](QString path) {
            return path.startsWith(QLatin1String("~/")) ? path.replace(0, 1, dir.path()) : path;
        };
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const bool got = sameFile(place(a), place(b));
        const bool reversed = sameFile(place(b), place(a));
        QDir::setCurrent(cwd);
        QCOMPARE(got, same);
        QCOMPARE(reversed, same);
    }
};

QTEST_GUILESS_MAIN(TestFileWrite)
#include "tst_filewrite.moc"
