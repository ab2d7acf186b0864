/*
 * Builds a fixed tree for benchmarks: folders grow under randomly chosen parents, one random block
 * is filled, and the files are spread over the folders in turn, each a random-length prefix of
 * that block. Any failure ends the run through Fail.
 */
#pragma once
// A reproducible tree of random files for the benchmarks: folders up to three deep, file sizes
// spread evenly up to twice the average.
#include "support/timing.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

inline void GenerateTree(const QString &root, int fileCount, int folderCount, qint64 totalBytes)
{
    // A fixed seed gives the same tree on every run.
    QRandomGenerator random(42);
    // The empty entry is root itself, so root also receives files.
    QStringList folders{QString()};
    while (folders.size() < folderCount) {
        const QString parent = folders.at(random.bounded(int(folders.size())));
        if (parent.count(u'/') >= 3)
            continue;
        folders.append(parent + QStringLiteral("Folder%1/").arg(folders.size()));
    }
    // For example, 1000 bytes over 10 files gives a 200-byte block; sizes fall in 0..199, about
    // 100 on average.
    QByteArray block(qMax<qint64>(1, 2 * totalBytes / fileCount), Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(random.generate());
    const QString base = root.endsWith(u'/') ? root : root + u'/';
    for (const QString &folder : folders) {
        if (!QDir().mkpath(base + folder))
            Fail("cannot create " + base + folder);
    }
    for (int i = 0; i < fileCount; ++i) {
        const QString path = base + folders.at(i % folders.size()) + QStringLiteral("file%1.dat").arg(i);
        QFile file(path);
        const qsizetype size = random.bounded(int(block.size()));
        if (!file.open(QIODevice::WriteOnly) || file.write(block.constData(), size) != size)
            Fail("cannot write " + path);
    }
}
