#pragma once
// File helpers shared by the test suites.
#include "base/error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <functional>
#include <optional>

// The file's bytes, or the marker when it cannot be read.
inline QByteArray ReadBytes(const QString &path, const QByteArray &missing = "<missing>")
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : missing;
}

// Writes the file whole, creating its folder first.
inline void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The text of the QvoraError the call raises, or nothing when it raises none.
inline std::optional<QString> ErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const QvoraError &error) {
        return error.message();
    }
    return std::nullopt;
}
