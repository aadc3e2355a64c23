// The program's file dialogs list a folder without opening any file in it:
// icons and types go by name and kind, so a file whose read never returns
// (a FIFO, /proc/kmsg) cannot hang them.
#include "qtprompts.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Names the files of one folder that anything opens, as inotify reports them;
// looking at a file's name or kind (stat) opens nothing.
class OpenWatch {
public:
    explicit OpenWatch(const QString& dir)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ok_ = fd_ >= 0 && inotify_add_watch(fd_, QFile::encodeName(dir).constData(), IN_OPEN | IN_ACCESS) >= 0;
    }
    ~OpenWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool ok() const { return ok_; }

    // The files opened or read since the last call; the folder itself is left out.
    QStringList Opened()
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = QString::fromLocal8Bit(event->name);
                if (event->len > 0 && !(event->mask & IN_ISDIR) && !names.contains(name))
                    names << name;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int fd_;
    bool ok_ = false;
};

// A folder with one entry of every kind a listing meets. The regular files'
// contents say something else than their names, so a look inside would show.
struct Folder {
    QTemporaryDir dir;
    QStringList names;

    Folder()
    {
        write(QStringLiteral("kmsg"), QByteArray::fromHex("89504E470D0A1A0A"));  // PNG bytes, no extension
        write(QStringLiteral("game.nes"), QByteArray("\x7F" "ELF", 4));
        write(QStringLiteral("notes.txt"), QByteArray::fromHex("89504E470D0A1A0A"));
        write(QStringLiteral("script"), QByteArray("#!/bin/sh\n"));
        write(QStringLiteral("empty"), QByteArray());
        ::mkfifo(path(QStringLiteral("pipe")).constData(), 0600);
        names << QStringLiteral("pipe");
        QDir(dir.path()).mkdir(QStringLiteral("sub"));
        names << QStringLiteral("sub");
        QFile::link(dir.filePath(QStringLiteral("kmsg")), dir.filePath(QStringLiteral("link")));
        QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("dangling")));
        names << QStringLiteral("link") << QStringLiteral("dangling");
    }

    QByteArray path(const QString& name) const { return QFile::encodeName(dir.filePath(name)); }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        names << name;
    }

    // Lets a reader blocked on the FIFO go on, so a failing test ends.
    void releasePipe() const
    {
        const int fd = ::open(path(QStringLiteral("pipe")).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
};

// Runs work on a thread of its own, as the dialog's file-info thread runs the
// provider; false when it has not finished within a few seconds.
bool finishesSoon(const Folder& folder, const std::function<void()>& work)
{
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    const bool finished = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!finished)
        folder.releasePipe();
    worker.join();
    return finished;
}

}  // namespace

class TestFileDialog : public QObject {
    Q_OBJECT

private slots:
    void providerOpensNoFile_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"kmsg", "game.nes", "notes.txt", "script", "empty", "pipe", "sub", "link", "dangling"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void providerOpensNoFile()
    {
        QFETCH(QString, name);
        Folder folder;
        OpenWatch watch(folder.dir.path());
        QVERIFY(watch.ok());
        const NameOnlyIconProvider provider;
        const QFileInfo info(folder.dir.filePath(name));
        QString type;
        QIcon icon;
        QVERIFY2(finishesSoon(folder, [&] {
                     type = provider.type(info);
                     icon = provider.icon(info);
                 }),
                 "the provider blocked on the file");
        QCOMPARE(watch.Opened(), QStringList());
        QVERIFY(!type.isEmpty());
        QVERIFY(!icon.isNull());
    }

    void providerTellsKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("folder") << "sub" << "Folder";
        QTest::newRow("file without extension") << "kmsg" << "File";
        QTest::newRow("FIFO") << "pipe" << "Unknown";
        QTest::newRow("link to nothing") << "dangling" << "Shortcut";
        QTest::newRow("root") << "/" << "Drive";
    }
    void providerTellsKinds()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        Folder folder;
        const QString path = name.startsWith(QLatin1Char('/')) ? name : folder.dir.filePath(name);
        QCOMPARE(NameOnlyIconProvider().type(QFileInfo(path)), type);
    }

    // The real dialog lists the entries it shows (not the FIFO and the link to
    // nothing, which are system files to it), types them all, and opens none.
    void dialogListsWithoutOpening()
    {
        Folder folder;
        OpenWatch watch(folder.dir.path());
        QVERIFY(watch.ok());
        QFileDialog dialog;
        prepareFileDialog(dialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.setDirectory(folder.dir.path());
        dialog.show();

        auto* model = dialog.findChild<QFileSystemModel*>();
        QVERIFY(model != nullptr);
        QVERIFY(dynamic_cast<NameOnlyIconProvider*>(model->iconProvider()) != nullptr);
        const QModelIndex root = model->index(folder.dir.path());
        const auto listed = [&] {
            QStringList names;
            for (int row = 0; row < model->rowCount(root); ++row)
                names << model->fileName(model->index(row, 0, root));
            names.sort();
            return names;
        };
        QStringList shown = folder.names;
        shown.removeOne(QStringLiteral("pipe"));
        shown.removeOne(QStringLiteral("dangling"));
        shown.sort();
        QTRY_COMPARE_WITH_TIMEOUT(listed(), shown, 5000);
        const auto allTyped = [&] {
            for (int row = 0; row < model->rowCount(root); ++row)
                if (model->type(model->index(row, 0, root)).isEmpty())
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allTyped(), 5000);
        QVERIFY(dialog.isVisible());
        QCOMPARE(watch.Opened(), QStringList());
        dialog.reject();
        folder.releasePipe();
    }

    // File > Open's dialog is one of them, and so are the patch commands'. Each
    // shows its filters by the names given and lists by the patterns after them.
    void dialogsArePrepared_data()
    {
        QTest::addColumn<QString>("which");     // "open", "read" or "write"
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown");  // the filters asked for
        QTest::addColumn<QStringList>("filters");  // the dialog's own
        const QStringList roms = {QStringLiteral("Nes roms (*.nes)"), QStringLiteral("All files (*.*)")};
        const QStringList romFilters = {QStringLiteral("Nes roms (*.nes) (*.nes *.NES)"),
                                        QStringLiteral("All files (*.*) (*)")};
        const QStringList patches = {QStringLiteral("Patches (*.ips *.bps)"), QStringLiteral("IPS patches (*.ips)"),
                                     QStringLiteral("BPS patches (*.bps)"), QStringLiteral("All files (*)")};
        const QStringList patchFilters = {QStringLiteral("Patches (*.ips *.bps) (*.ips *.IPS *.bps *.BPS)"),
                                          QStringLiteral("IPS patches (*.ips) (*.ips *.IPS)"),
                                          QStringLiteral("BPS patches (*.bps) (*.bps *.BPS)"),
                                          QStringLiteral("All files (*) (*)")};
        QTest::newRow("open") << "open" << QString() << roms << romFilters;
        QTest::newRow("original ROM") << "read" << "Original ROM" << roms << romFilters;
        QTest::newRow("apply a patch") << "read" << "Apply Patch" << patches << patchFilters;
        QTest::newRow("export a patch") << "write" << "Export IPS Patch" << patches.mid(1, 1) << patchFilters.mid(1, 1);
        QTest::newRow("export a BPS patch") << "write" << "Export BPS Patch" << patches.mid(2, 1) << patchFilters.mid(2, 1);
    }
    void dialogsArePrepared()
    {
        QFETCH(QString, which);
        QFETCH(QString, title);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, filters);
        QTemporaryDir dir;
        const QString proposed = dir.filePath(QStringLiteral("game.ips"));
        QtPrompts prompts;
        bool seen = false;
        bool prepared = false;
        QString shownTitle;
        QStringList shownFilters;
        bool hidden = false;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QStringList selected;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            seen = dialog != nullptr;
            if (dialog) {
                prepared = dialog->testOption(QFileDialog::DontUseNativeDialog) &&
                           dynamic_cast<NameOnlyIconProvider*>(dialog->iconProvider()) != nullptr;
                shownTitle = dialog->windowTitle();
                shownFilters = dialog->nameFilters();
                hidden = dialog->testOption(QFileDialog::HideNameFilterDetails);
                mode = dialog->acceptMode();
                selected = dialog->selectedFiles();
                dialog->reject();
            }
        });
        std::optional<QString> chosen;
        if (which == QLatin1String("open"))
            chosen = prompts.chooseFileToOpen();
        else if (which == QLatin1String("read"))
            chosen = prompts.chooseFileToRead(title, shown);
        else
            chosen = prompts.chooseFileToWrite(title, shown, proposed);
        QCOMPARE(chosen, std::optional<QString>());
        QVERIFY(seen);
        QVERIFY(prepared);
        if (!title.isEmpty())
            QCOMPARE(shownTitle, title);
        QCOMPARE(shownFilters, filters);
        QVERIFY(hidden);
        QCOMPARE(mode, which == QLatin1String("write") ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (which == QLatin1String("write"))
            QCOMPARE(selected, QStringList{proposed});
    }
};

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
