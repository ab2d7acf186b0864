/*
 * Tests the textfile helpers: decoding bytes by byte-order mark with UTF-8 and Windows-1252
 * fallbacks, splitting on CRLF, CR or LF, and encoding lines as UTF-8 without a mark with CRLF
 * after each. Files are written three ways: writeLines replaces the whole file, SaveFile gathers
 * pieces until commit, and LineWriter truncates or appends and flushes each line. Every failure is
 * checked to surface as a QvoraError whose message names the file and the system's reason. The
 * checks also confirm that the earlier content stays and no stray file is left beside it.
 */
#include "base/error.h"
#include "platform/textfile.h"
#include "support/permissions.h"
#include "support/smalldisk.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void splitLines_data();
    void splitLines();
    void writeLinesBytes_data();
    void writeLinesBytes();
    void writeLinesReplacesWithoutLeftovers();
    void writeLinesInReadOnlyFolder_data();
    void writeLinesInReadOnlyFolder();
    void readLinesRoundTrip();
    void errors();
    void lineWriterFlushesEachLine();
    void lineWriterTruncatesAndRefusesAfterClose();
    void fullDiskKeepsThePreviousFile_data();
    void fullDiskKeepsThePreviousFile();
    void syncedReplacementAndLines();

private:
    // Shared by tests whose files need no fresh folder; tests that inspect a folder's listing make
    // their own QTemporaryDir.
    QTemporaryDir FDir;
};

void TestTextFile::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBFh\xC3\xA9") << QStringLiteral("h\u00E9");
    // A mark with nothing after it decodes to empty text, the same as no bytes at all.
    QTest::newRow("utf-8 mark only") << QByteArray("\xEF\xBB\xBF") << QString();
    // The length 8 is given explicitly because the bytes contain zeros, which would end the
    // literal early.
    QTest::newRow("utf-16le mark") << QByteArray("\xFF\xFEh\x00\xE9\x00\xAC\x20", 8)
                                   << QStringLiteral("h\u00E9\u20AC");
    QTest::newRow("utf-16be mark") << QByteArray("\xFE\xFF\x00h\x00\xE9\x20\xAC", 8)
                                   << QStringLiteral("h\u00E9\u20AC");
    QTest::newRow("plain ascii") << QByteArray("[MODS]\r\nA=1") << QStringLiteral("[MODS]\r\nA=1");
    QTest::newRow("plain utf-8") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC") << QStringLiteral("caf\u00E9 \u20AC");
    // Bytes that are not valid UTF-8 and carry no mark fall back to Windows-1252, as the row names
    // say.
    QTest::newRow("windows-1252 e acute") << QByteArray("caf\xE9") << QStringLiteral("caf\u00E9");
    QTest::newRow("windows-1252 euro and quotes") << QByteArray("\x80 \x93x\x94")
                                                  << QStringLiteral("\u20AC \u201Cx\u201D");
    // A lead byte with no continuation makes the whole input invalid UTF-8, so it too falls back
    // and the last byte becomes a character of its own.
    QTest::newRow("utf-8 cut short falls back") << QByteArray("a\xC3") << QStringLiteral("a\u00C3");
}

void TestTextFile::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(textfile::decode(bytes), text);
}

void TestTextFile::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("one line, no end") << QStringLiteral("a") << QStringList{"a"};
    QTest::newRow("crlf") << QStringLiteral("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("cr") << QStringLiteral("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("lf") << QStringLiteral("a\nb") << QStringList{"a", "b"};
    QTest::newRow("mixed") << QStringLiteral("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("empty lines in the middle") << QStringLiteral("a\r\n\r\n\nb\r\n")
                                               << QStringList{"a", "", "", "b"};
    // LF followed by CR is not a pair: only CR then LF counts as one end, so an empty line appears
    // between them.
    QTest::newRow("lf cr is two ends") << QStringLiteral("a\n\rb") << QStringList{"a", "", "b"};
    // A trailing line end does not start another line: one CRLF gives a single empty line, not
    // two.
    QTest::newRow("only a line end") << QStringLiteral("\r\n") << QStringList{""};
    // Only the final end is dropped, so a blank line before it survives: a, end, empty, end gives
    // two lines.
    QTest::newRow("blank final line kept") << QStringLiteral("a\r\n\r\n") << QStringList{"a", ""};
}

void TestTextFile::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(textfile::splitLines(text), lines);
}

void TestTextFile::writeLinesBytes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("no lines") << QStringList() << QByteArray();
    // A single empty line still gets its CRLF, which sets it apart from no lines, which give no
    // bytes.
    QTest::newRow("one empty line") << QStringList{""} << QByteArray("\r\n");
    QTest::newRow("utf-8 without mark, crlf after every line")
        << QStringList{"REMFILE|\\old.dll", "caf\u00E9 \u20AC", ""}
        << QByteArray("REMFILE|\\old.dll\r\ncaf\xC3\xA9 \xE2\x82\xAC\r\n\r\n");
}

void TestTextFile::writeLinesBytes()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);
    // Both the in-memory encoding and what writeLines puts on disk must match the row byte for
    // byte.
    QCOMPARE(textfile::encodeLines(lines), bytes);
    const QString path = FDir.filePath(QStringLiteral("bytes.txt"));
    textfile::writeLines(path, lines);
    QCOMPARE(ReadBytes(path), bytes);
}

void TestTextFile::writeLinesReplacesWithoutLeftovers()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    WriteBytes(path, QByteArray("old content that is longer than the new one\r\n"));
    textfile::writeLines(path, {"new"});
    QCOMPARE(ReadBytes(path), QByteArray("new\r\n"));
    // Listing with Hidden would catch a dot-named temporary file left beside the replaced one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"list.txt"});
}

void TestTextFile::writeLinesInReadOnlyFolder_data()
{
    QTest::addColumn<bool>("inPlace");      // Replace::AtomicallyOrInPlace
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("written");

    // Atomic replacement has to create a file in the folder, so it fails with the folder read-only
    // even though the file is writable. In place works only when the file itself is writable.
    QTest::newRow("atomically only") << false << true << false;
    QTest::newRow("in place, file writable") << true << true << true;
    QTest::newRow("in place, file read-only") << true << false << false;
}

void TestTextFile::writeLinesInReadOnlyFolder()
{
    QFETCH(bool, inPlace);
    QFETCH(bool, fileWritable);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    const QByteArray before("[A]\r\nKey=a value longer than the new one\r\n");
    WriteBytes(path, before);
    QVERIFY(QFile::setPermissions(path, fileWritable ? QFile::ReadOwner | QFile::WriteOwner : QFile::ReadOwner));
    // The folder loses write permission only after the file is written; the scope guard gives it
    // back so QTemporaryDir can delete it, even when a check below fails.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const TPermissionsEnforced enforced;
    // If a probe file can still be created in the read-only folder, the mode does not hold for
    // this user and the rows would prove nothing.
    if (TPermissionsEnforced::OpensFor(dir.filePath("probe"), O_WRONLY | O_CREAT))
        QSKIP("Permissions do not stop this user from writing into folders.");

    QString error;
    try {
        textfile::writeLines(path, {"[A]", "Key=new"},
                             inPlace ? textfile::Replace::AtomicallyOrInPlace : textfile::Replace::Atomically);
    } catch (const QvoraError &e) {
        error = e.message();
    }
    QCOMPARE(error.isEmpty(), written);
    // Only the start of the message is checked: the path in quotes, whatever reason follows.
    if (!written)
        QVERIFY2(error.startsWith("Cannot write file \"" + path + "\""), qPrintable(error));
    // A failed write must leave the longer previous content whole, not cut short, and the listing
    // then shows no temporary file remained.
    QCOMPARE(ReadBytes(path), written ? QByteArray("[A]\r\nKey=new\r\n") : before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.ini"});
}

void TestTextFile::readLinesRoundTrip()
{
    const QString path = FDir.filePath(QStringLiteral("round.txt"));
    const QStringList lines{"NEWFLDR|data\\maps\\", "", "d\u00E9j\u00E0 vu"};
    textfile::writeLines(path, lines);
    QCOMPARE(textfile::readLines(path), lines);

    // Ten bytes: a UTF-16LE mark, then a, CR, LF and b as two-byte units, so readLines has to
    // decode by the mark before splitting the CRLF.
    WriteBytes(path, QByteArray("\xFF\xFE" "a\x00\r\x00\n\x00" "b\x00", 10));
    QCOMPARE(textfile::readLines(path), (QStringList{"a", "b"}));
}

void TestTextFile::errors()
{
    const QString missing = FDir.filePath(QStringLiteral("missing.txt"));
    const std::optional<QString> readError = ErrorOf([&] { textfile::readLines(missing); });
    QVERIFY(readError);
    // Exact message: the path in quotes followed by the system's text for a missing file.
    QCOMPARE(*readError, QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(missing));

    const QString folder = FDir.path();
    // A folder given as a file must fail to open too; only the prefix is compared.
    const std::optional<QString> folderError = ErrorOf([&] { textfile::readLines(folder); });
    QVERIFY(folderError);
    QVERIFY2(folderError->startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(folder)),
             qPrintable(*folderError));

    const QString noParent = FDir.filePath(QStringLiteral("no such folder/list.txt"));
    const std::optional<QString> writeError = ErrorOf([&] { textfile::writeLines(noParent, {"x"}); });
    QVERIFY(writeError);
    QVERIFY2(writeError->startsWith(QStringLiteral("Cannot write file \"%1\". ").arg(noParent)),
             qPrintable(*writeError));
    // Nothing appears at the path after the failed write.
    QVERIFY(!QFile::exists(noParent));

    // LineWriter already fails in its constructor, with "create" rather than "write" in the
    // message.
    const std::optional<QString> createError = ErrorOf([&] { textfile::LineWriter writer(noParent); });
    QVERIFY(createError);
    QVERIFY2(createError->startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(noParent)),
             qPrintable(*createError));
}

void TestTextFile::lineWriterFlushesEachLine()
{
    const QString path = FDir.filePath(QStringLiteral("Mod install.log"));
    textfile::LineWriter writer(path);
    QCOMPARE(writer.path(), path);
    // Constructing creates the file empty at once, before any append.
    QCOMPARE(ReadBytes(path), QByteArray());

    writer.append(QStringLiteral("NEWFLDR|data\\"));
    // Each append is on disk with its CRLF before the next call, as a separate read shows.
    QCOMPARE(ReadBytes(path), QByteArray("NEWFLDR|data\\\r\n"));
    writer.append(QStringLiteral("data\\caf\u00E9.dat"));
    QCOMPARE(ReadBytes(path), QByteArray("NEWFLDR|data\\\r\ndata\\caf\xC3\xA9.dat\r\n"));
    writer.close();
    QCOMPARE(textfile::readLines(path), (QStringList{"NEWFLDR|data\\", "data\\caf\u00E9.dat"}));
}

void TestTextFile::lineWriterTruncatesAndRefusesAfterClose()
{
    const QString path = FDir.filePath(QStringLiteral("again.log"));
    WriteBytes(path, QByteArray("stale line\r\n"));
    textfile::LineWriter writer(path);
    // Opening without Append truncates an existing file at once.
    QCOMPARE(ReadBytes(path), QByteArray());
    writer.append(QStringLiteral("fresh"));
    writer.close();
    // A second close must not throw; only appending after close must.
    writer.close();
    const std::optional<QString> error = ErrorOf([&] { writer.append(QStringLiteral("late")); });
    QVERIFY(error);
    QVERIFY2(error->startsWith(QStringLiteral("Cannot write file \"%1\".").arg(path)), qPrintable(*error));
    QCOMPARE(ReadBytes(path), QByteArray("fresh\r\n"));
}

void TestTextFile::fullDiskKeepsThePreviousFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("replaced whole") << "replace";
    QTest::newRow("replaced in pieces") << "pieces";
    QTest::newRow("written in place in a read-only folder") << "in place";
    QTest::newRow("line appended") << "append";
}

// On a disk with no room left every kind of write fails with the system's reason, and the
// file keeps its previous content, with nothing left beside it.
void TestTextFile::fullDiskKeepsThePreviousFile()
{
    QFETCH(QString, how);
    // Where the small disk cannot be mounted, its reason becomes the skip message.
    TSmallDisk disk;
    if (!disk.Mounted())
        QSKIP(TSmallDisk::SkipReason());
    const QString folder = disk.Path() + "records/";
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "QVORA.ini";
    const QByteArray before("[MODS]\r\nOld=1\r\n");
    WriteBytes(path, before);
    // The disk is filled only after the previous content is stored, so that content must survive
    // every row.
    QVERIFY(disk.LeaveFree(0));
    // More than a page: the file needs room the disk does not have.
    const QString line = QString(9000, u'x');

    std::optional<QString> error;
    if (how == "replace") {
        error = ErrorOf([&] { textfile::writeLines(path, {"[MODS]", line}); });
    } else if (how == "pieces") {
        error = ErrorOf([&] {
            // Gathers 100 writes of the 9000-character line, 900000 bytes, which become the file
            // only on commit; the failure may come from any write or from the commit.
            textfile::SaveFile file(path);
            for (int i = 0; i < 100; ++i)
                file.write(line.toUtf8());
            file.commit(textfile::Durability::Synced);
        });
    } else if (how == "in place") {
        // The read-only folder makes AtomicallyOrInPlace take its in-place path, so this row meets
        // the full disk there rather than in a temporary file.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const auto unlock = qScopeGuard(
            [&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        const TPermissionsEnforced enforced;
        if (TPermissionsEnforced::OpensFor(folder + "probe", O_WRONLY | O_CREAT))
            QSKIP("Permissions do not stop this user from writing into folders.");
        error = ErrorOf([&] { textfile::writeLines(path, {"[MODS]", line}, textfile::Replace::AtomicallyOrInPlace); });
    } else {
        error = ErrorOf([&] {
            // Append keeps the old lines, so a failed append must not leave a partial line behind
            // either.
            textfile::LineWriter writer(path, textfile::LineWriter::Append);
            writer.append(line);
        });
    }
    QVERIFY(error);
    // Every row ends in the same message, the path and the system's text for a full disk,
    // whichever step failed.
    QCOMPARE(*error, QStringLiteral("Cannot write file \"%1\". No space left on device").arg(path));
    QCOMPARE(ReadBytes(path), before);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"QVORA.ini"});

    // With room again the same write goes through.
    disk.Release();
    textfile::writeLines(path, {"[MODS]", line});
    QCOMPARE(ReadBytes(path), "[MODS]\r\n" + line.toUtf8() + "\r\n");
}

// What is synced reads back like what is not.
void TestTextFile::syncedReplacementAndLines()
{
    const QString path = FDir.filePath(QStringLiteral("QVORA.journal"));
    textfile::writeLines(path, {"QVORA journal 1", "ENABLE\tMod"}, textfile::Replace::Atomically,
                         textfile::Durability::Synced);
    textfile::LineWriter writer(path, textfile::LineWriter::Append);
    writer.append(QStringLiteral("W\tstep"));
    writer.sync();
    QCOMPARE(ReadBytes(path), QByteArray("QVORA journal 1\r\nENABLE\tMod\r\nW\tstep\r\n"));
    writer.close();
    // After close, sync throws with a fixed sentence instead of a system reason.
    const std::optional<QString> error = ErrorOf([&] { writer.sync(); });
    QVERIFY(error);
    QCOMPARE(*error, QStringLiteral("Cannot write file \"%1\". It has been closed.").arg(path));
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "test_textfile.moc"
