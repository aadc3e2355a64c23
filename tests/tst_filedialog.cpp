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
        Write(QStringLiteral("kmsg"), QByteArray::fromHex("89504E470D0A1A0A"));  // PNG bytes, no extension
        Write(QStringLiteral("game.nes"), QByteArray("\x7F" "ELF", 4));
        Write(QStringLiteral("notes.txt"), QByteArray::fromHex("89504E470D0A1A0A"));
        Write(QStringLiteral("script"), QByteArray("#!/bin/sh\n"));
        Write(QStringLiteral("empty"), QByteArray());
        ::mkfifo(Path(QStringLiteral("pipe")).constData(), 0600);
        names << QStringLiteral("pipe");
        QDir(dir.path()).mkdir(QStringLiteral("sub"));
        names << QStringLiteral("sub");
        QFile::link(dir.filePath(QStringLiteral("kmsg")), dir.filePath(QStringLiteral("link")));
        QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("dangling")));
        names << QStringLiteral("link") << QStringLiteral("dangling");
    }

    QByteArray Path(const QString& name) const { return QFile::encodeName(dir.filePath(name)); }

    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        names << name;
    }

    // Lets a reader blocked on the FIFO go on, so a failing test ends.
    void ReleasePipe() const
    {
        const int fd = ::open(Path(QStringLiteral("pipe")).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
};

// Runs work on a thread of its own, as the dialog's file-info thread runs the
// provider; false when it has not finished within a few seconds.
bool FinishesSoon(const Folder& folder, const std::function<void()>& work)
{
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    const bool finished = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!finished)
        folder.ReleasePipe();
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
        QVERIFY2(FinishesSoon(folder, [&] {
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
        PrepareFileDialog(dialog);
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
        folder.ReleasePipe();
    }

    // File > Open's dialog is one of them.
    void openDialogIsPrepared()
    {
        QtPrompts prompts;
        bool seen = false;
        bool prepared = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            seen = dialog != nullptr;
            if (dialog) {
                prepared = dialog->testOption(QFileDialog::DontUseNativeDialog) &&
                           dynamic_cast<NameOnlyIconProvider*>(dialog->iconProvider()) != nullptr;
                dialog->reject();
            }
        });
        QCOMPARE(prompts.ChooseFileToOpen(), std::optional<QString>());
        QVERIFY(seen);
        QVERIFY(prepared);
    }
};

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
