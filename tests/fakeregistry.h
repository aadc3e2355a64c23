#pragma once

// A fake desktop application registry for the runs in the emulator.
//
// GIO reads the XDG folders once per process, so every registry is a process
// of its own: CTest starts a suite once per registry, with the XDG folders and
// TMPDIR pointing into ROOT, and the suite fills them before anything asks GIO.
// The registries:
//   emulator     a fake emulator is the default for ROM images, Chromawick's own entry installed too
//   own-default  Chromawick's own entry is the default, as its package may make it; the emulator is recommended
//   own-only     Chromawick's own entry is the only one, and the default
//   none         nothing opens ROM images
//   broken       the default emulator cannot be started: its working folder is missing

#include "emulator.h"
#include "testfiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace fakeregistry {

inline const QString OwnDesktopId = QStringLiteral("org.chromawick.Chromawick.desktop");
inline const QString EmulatorDesktopId = QStringLiteral("chromawick-test-emulator.desktop");
// Marks ROOT as a fake registry, so a wrong ROOT is refused rather than emptied.
inline const QString RootMarker = QStringLiteral(".chromawick-fake-registry");

// The registry's folder; set once, from the command line.
inline QString root;

inline QString at(const QString& relative)
{
    return root + QLatin1Char('/') + relative;
}

// While this file exists, the fake programs keep running once they have
// recorded their launch, as an emulator does while the game plays.
inline QString holdFile()
{
    return at(QStringLiteral("hold"));
}

// Stands in for a program the desktop starts on a file: keeps a copy of the
// file and its path under launched/WHO-PID, moved there whole once written;
// then runs on while holdFile() exists.
inline QByteArray recorderScript(const QString& who)
{
    return QStringLiteral("#!/bin/sh\n"
                          "d='%1/%2-'$$\n"
                          "mkdir \"$d.part\" && cp \"$1\" \"$d.part/rom\" && printf '%s' \"$1\" > \"$d.part/path\" "
                          "&& mv \"$d.part\" \"$d\"\n"
                          "while [ -e '%3' ]; do sleep 0.05; done\n")
        .arg(at(QStringLiteral("launched")), who, holdFile())
        .toUtf8();
}

inline bool writeExecutable(const QString& path, const QByteArray& text)
{
    return testsupport::writeFile(path, text)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline QByteArray desktopEntry(const QString& name, const QString& program, const QString& extra = {})
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\" %f\n"
                          "MimeType=application/x-nes-rom;\n%3")
        .arg(name, program, extra)
        .toUtf8();
}

inline QByteArray defaultFor(const QString& desktopId)
{
    return QStringLiteral("[Default Applications]\napplication/x-nes-rom=%1\n").arg(desktopId).toUtf8();
}

// GIO learns which entries open a type from the index update-desktop-database
// writes beside them, not from the entries themselves.
inline bool writeEntry(const QString& folder, const QString& desktopId, const QByteArray& entry)
{
    return testsupport::writeFile(folder + desktopId, entry)
        && testsupport::writeFile(folder + QStringLiteral("mimeinfo.cache"),
                                  QStringLiteral("[MIME Cache]\napplication/x-nes-rom=%1;\n").arg(desktopId).toUtf8());
}

// The installed program, which claims ROM images too: in the system's folder, as a package puts it.
inline bool registerOwnEntry()
{
    return writeExecutable(at(QStringLiteral("bin/own-program")), recorderScript(QStringLiteral("own")))
        && writeEntry(at(QStringLiteral("system-data/applications/")), OwnDesktopId,
                      desktopEntry(QStringLiteral("Chromawick"), at(QStringLiteral("bin/own-program"))));
}

// An emulator the user installed.
inline bool registerEmulator(const QString& extra = {})
{
    return writeExecutable(at(QStringLiteral("bin/fake-emulator")), recorderScript(QStringLiteral("emulator")))
        && writeEntry(at(QStringLiteral("data/applications/")), EmulatorDesktopId,
                      desktopEntry(QStringLiteral("Fake Emulator"), at(QStringLiteral("bin/fake-emulator")), extra));
}

inline bool setDefault(const QString& desktopId)
{
    return testsupport::writeFile(at(QStringLiteral("config/mimeapps.list")), defaultFor(desktopId));
}

inline bool fillRegistry(const QString& registry)
{
    if (registry == QLatin1String("emulator"))
        return registerOwnEntry() && registerEmulator() && setDefault(EmulatorDesktopId);
    if (registry == QLatin1String("own-default"))
        return registerOwnEntry() && registerEmulator() && setDefault(OwnDesktopId);
    if (registry == QLatin1String("own-only"))
        return registerOwnEntry() && setDefault(OwnDesktopId);
    if (registry == QLatin1String("none"))
        return true;
    if (registry == QLatin1String("broken"))
        return registerEmulator(QStringLiteral("Path=%1\n").arg(at(QStringLiteral("no-such-folder"))))
            && setDefault(EmulatorDesktopId);
    return false;
}

struct Launched {
    QString path;
    QByteArray bytes;
    qint64 pid = 0;  // the fake program's process
};

// What the fake programs named who have been started on so far, in no order.
inline QList<Launched> launched(const QString& who)
{
    QList<Launched> out;
    const QDir dir(at(QStringLiteral("launched")));
    for (const QString& name : dir.entryList({who + QStringLiteral("-*")}, QDir::Dirs)) {
        if (!name.endsWith(QLatin1String(".part")))
            out.append({QString::fromUtf8(testsupport::readFile(dir.filePath(name + QStringLiteral("/path")))),
                        testsupport::readFile(dir.filePath(name + QStringLiteral("/rom"))),
                        name.section(QLatin1Char('-'), -1).toLongLong()});
    }
    return out;
}

// The emulator is not waited for, so its record shows up some time after the run.
inline bool waitForLaunches(qsizetype count)
{
    return QTest::qWaitFor([count] { return launched(QStringLiteral("emulator")).size() >= count; }, 10000);
}

// Waits until every fake emulator started so far has ended.
inline bool waitForEnds()
{
    return QTest::qWaitFor(
        [] {
            const QList<Launched> all = launched(QStringLiteral("emulator"));
            return std::none_of(all.begin(), all.end(), [](const Launched& l) { return processRuns(l.pid); });
        },
        10000);
}

// Forgets the launches recorded so far.
inline bool clearLaunches()
{
    return QDir(at(QStringLiteral("launched"))).removeRecursively() && QDir().mkpath(at(QStringLiteral("launched")));
}

inline bool environmentIsFor(const QString& folder)
{
    const struct {
        const char* name;
        const char* relative;
    } expected[] = {
        {"XDG_DATA_HOME", "data"},
        {"XDG_DATA_DIRS", "system-data"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_CONFIG_DIRS", "system-config"},
        {"TMPDIR", "tmp"},
    };
    bool ok = true;
    for (const auto& e : expected) {
        const QString wanted = folder + QLatin1Char('/') + QLatin1String(e.relative);
        if (qEnvironmentVariable(e.name) != wanted) {
            std::fprintf(stderr, "fake registry: %s must be %s\n", e.name, qPrintable(wanted));
            ok = false;
        }
    }
    return ok;
}

// An empty ROOT with the registry's folders, from scratch on every run.
inline bool prepareRoot()
{
    QDir dir(root);
    if (dir.exists() && !QFileInfo::exists(at(RootMarker)) && !dir.isEmpty()) {
        std::fprintf(stderr, "fake registry: %s is not a fake registry; not emptying it\n", qPrintable(root));
        return false;
    }
    if (!dir.removeRecursively() || !QDir().mkpath(root) || !testsupport::writeFile(at(RootMarker), {}))
        return false;
    for (const char* sub : {"data/applications", "system-data/applications", "config", "system-config", "tmp",
                            "bin", "roms", "launched"}) {
        if (!QDir().mkpath(at(QLatin1String(sub))))
            return false;
    }
    return true;
}

// Reads "PROGRAM REGISTRY ROOT [Qt Test arguments]", makes the registry in
// ROOT and returns its name with the arguments left for Qt Test; nothing
// (after saying why) when the command line or the environment is wrong.
// Call it after the application object and before anything asks GIO.
struct Setup {
    QString registry;
    QStringList testArguments;
};
inline std::optional<Setup> setUp(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REGISTRY ROOT [Qt Test arguments]\n", argv[0]);
        return std::nullopt;
    }
    Setup setup;
    setup.registry = QString::fromLocal8Bit(argv[1]);
    root = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2])));
    if (!environmentIsFor(root))
        return std::nullopt;
    if (!prepareRoot() || !fillRegistry(setup.registry)) {
        std::fprintf(stderr, "fake registry: cannot make the registry %s in %s\n", argv[1], qPrintable(root));
        return std::nullopt;
    }
    setup.testArguments << QString::fromLocal8Bit(argv[0]);
    for (int i = 3; i < argc; ++i)
        setup.testArguments << QString::fromLocal8Bit(argv[i]);
    return setup;
}

}  // namespace fakeregistry
