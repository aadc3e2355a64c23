#pragma once

// Files and buffers as bytes, for the suites with and without windows.

#include "romdocument.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Colour numbers 0..63 over and over: every byte a colour, no two neighbours equal.
inline QByteArray ramp(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 64);
    return bytes;
}

// "01 02 FF" -> those bytes; "0F*200" -> 200 bytes of 0F.
inline QByteArray bytesOf(const QString& items)
{
    QByteArray bytes;
    for (const QString& item : items.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('*'));
        const int count = parts.size() > 1 ? parts[1].toInt() : 1;
        bytes.append(count, static_cast<char>(parts[0].toUInt(nullptr, 16)));
    }
    return bytes;
}

inline QByteArray bufferBytes(const RomDocument& document)
{
    return QByteArray(reinterpret_cast<const char*>(document.bytes().data()), document.size());
}

// A document opened on a file of bytes, named name, in a folder of its own.
struct OpenedDocument {
    explicit OpenedDocument(const QByteArray& bytes, const QString& name = QStringLiteral("rom.nes"))
        : path(dir.filePath(name))
    {
        QVERIFY(writeFile(path, bytes));
        const FileResult result = document.open(path);
        QVERIFY2(result.ok(), qPrintable(result.error));
    }

    QTemporaryDir dir;
    RomDocument document;
    QString path;
};

}  // namespace testsupport
