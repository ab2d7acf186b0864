// Archives built here by Python's zipfile and tarfile, unpacked into a real mods folder.
#include "base/error.h"
#include "library/archiveimport.h"
#include "support/archives.h"
#include "support/smalldisk.h"
#include "support/testfiles.h"
#include "support/tree.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The mods folder's entries, hidden ones included: a refused or cancelled import leaves none.
QStringList ModsEntries(const QString &mods)
{
    // Hidden and System entries count too, so anything left behind shows; NoDotAndDotDot makes an
    // empty folder give an empty list.
    return QDir(mods).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The relative paths below a mod folder, folders ending in "/", sorted.
QStringList Listing(const QString &folder)
{
    return TreeOf(folder + "/").keys();
}

} // namespace

// Each test makes its own temporary folder with a mods folder, builds an archive with MakeArchive
// and calls ImportArchive, which returns true, returns false when the progress callback stops it,
// or throws QvoraError; each failing case then checks that the mods folder holds nothing new.
class TestArchiveImport : public QObject {
    Q_OBJECT
private slots:
    void layouts_data();
    void layouts();
    void refusals_data();
    void refusals();
    void lyingSizeStopsWriting();
    void nonAsciiNames();
    void cancelLeavesNothing();
    void takenNameIsRefused();
    void modNames_data();
    void modNames();
    void fullDiskNamesTheReason();
};

void TestArchiveImport::layouts_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("files");
    // The single top folder is stripped, so "Top/a.txt" lands as "a.txt" directly in the mod
    // folder.
    QTest::newRow("single top folder") << "m.zip"
        << "with zipfile.ZipFile(out, 'w') as z:\n W(z, 'Top/'); W(z, 'Top/a.txt'); W(z, 'Top/sub/b.txt')"
        << QStringList{"a.txt", "sub/", "sub/b.txt"};
    // No folder entries and a "./" prefix on one name, yet both names still share the top folder
    // "Top", which is stripped, and "sub/" is created.
    QTest::newRow("single top folder without folder entries") << "m.tar.gz"
        << "with tarfile.open(out, 'w:gz') as t:\n T(t, './Top/a.txt', data=b'x'); T(t, 'Top/sub/b.txt', data=b'x')"
        << QStringList{"a.txt", "sub/", "sub/b.txt"};
    QTest::newRow("flat") << "m.zip"
        << "with zipfile.ZipFile(out, 'w') as z:\n W(z, 'a.txt'); W(z, 'sub/b.txt')"
        << QStringList{"a.txt", "sub/", "sub/b.txt"};
    // A file beside the top folder means there is no single top folder, so nothing is stripped.
    QTest::newRow("top folder beside a file") << "m.tar.xz"
        << "with tarfile.open(out, 'w:xz') as t:\n T(t, 'Top/a.txt', data=b'x'); T(t, 'readme.txt', data=b'x')"
        << QStringList{"Top/", "Top/a.txt", "readme.txt"};
    // The inner zip is written as one file and not unpacked; after stripping "Top" it is the only
    // entry, and the check below confirms it still starts with the zip signature.
    QTest::newRow("nested archive stays a file") << "m.zip"
        << "inner = io.BytesIO()\nwith zipfile.ZipFile(inner, 'w') as z:\n W(z, 'in.txt')\n"
           "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n W(z, 'Top/inner.zip', inner.getvalue())"
        << QStringList{"inner.zip"};
    // A backslash inside a raw name counts as a path separator, giving the folder "data".
    QTest::newRow("windows separators") << "m.zip"
        << "with zipfile.ZipFile(out, 'w') as z:\n RAW(z, b'data\\\\x.txt'); W(z, 'y.txt')"
        << QStringList{"data/", "data/x.txt", "y.txt"};
}

void TestArchiveImport::layouts()
{
    QFETCH(QString, archive);
    QFETCH(QString, script);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    const QString mods = dir.path() + "/MODS/";
    QVERIFY(QDir().mkpath(mods));
    MakeArchive(dir.path() + "/" + archive, script);
    int calls = 0;
    // Default limits; the callback returns false for a percent outside 0 to 100, which would stop
    // the import and make it return false, failing this QVERIFY.
    QVERIFY(ImportArchive(dir.path() + "/" + archive, mods, "Mod", {}, [&](const QString &, int percent) {
        ++calls;
        return percent >= 0 && percent <= 100;
    }));
    QVERIFY(calls > 0);
    QCOMPARE(Listing(mods + "Mod"), files);
    // Only the new mod folder is left in mods, nothing besides it.
    QCOMPARE(ModsEntries(mods), QStringList{"Mod"});
    if (archive == "m.zip" && files == QStringList{"inner.zip"})
        QVERIFY(ReadBytes(mods + "Mod/inner.zip").startsWith("PK"));
}

void TestArchiveImport::refusals_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("reason");
    // Each reason is a fragment searched for after the common prefix that refusals checks.
    QTest::newRow("zip-slip") << "m.zip"
        << "with zipfile.ZipFile(out, 'w') as z:\n W(z, 'ok.txt'); W(z, 'Top/../../evil.txt')"
        << "\"Top/../../evil.txt\" leads out of its folder with \"..\".";
    QTest::newRow("absolute") << "m.tar"
        << "with tarfile.open(out, 'w') as t:\n T(t, '/tmp/abs.txt', data=b'x')"
        << "\"/tmp/abs.txt\" has an absolute path.";
    // The match starts after the separator, so it holds however the backslash of the name is
    // shown.
    QTest::newRow("drive letter") << "m.zip"
        << "with zipfile.ZipFile(out, 'w') as z:\n RAW(z, b'C:\\\\evil.txt')"
        << "evil.txt\" starts with a drive letter.";
    // Links are refused whether they point outside, as here, or inside the archive, as the next
    // row does.
    QTest::newRow("symbolic link") << "m.tar"
        << "with tarfile.open(out, 'w') as t:\n T(t, 'a.txt', data=b'x'); T(t, 'up', tarfile.SYMTYPE, link='/etc')"
        << "\"up\" is a symbolic link.";
    QTest::newRow("hard link") << "m.tar"
        << "with tarfile.open(out, 'w') as t:\n T(t, 'a.txt', data=b'x'); T(t, 'b.txt', tarfile.LNKTYPE, link='a.txt')"
        << "\"b.txt\" is a hard link.";
    QTest::newRow("device") << "m.tar"
        << "with tarfile.open(out, 'w') as t:\n T(t, 'null', tarfile.CHRTYPE)"
        << "\"null\" is a device or another special file, not a file or folder.";
    QTest::newRow("fifo") << "m.tar"
        << "with tarfile.open(out, 'w') as t:\n T(t, 'pipe', tarfile.FIFOTYPE)"
        << "\"pipe\" is a device or another special file, not a file or folder.";
    // Only the start of this message is compared; its text goes on after the colon.
    QTest::newRow("name the log cannot carry") << "m.zip"
        << "with zipfile.ZipFile(out, 'w') as z:\n W(z, 'a|b.txt')"
        << "\"a|b.txt\" has a name the install log cannot carry:";
    // Six entries against the limit of 5 that refusals sets.
    QTest::newRow("too many entries") << "m.zip"
        << "with zipfile.ZipFile(out, 'w') as z:\n for i in range(6): W(z, 'f%d.txt' % i)"
        << "it holds more than 5 entries.";
    // 5000 zero bytes compress to little, so the archive file is small while the declared unpacked
    // size is over the 4096-byte limit.
    QTest::newRow("oversize by its declared size") << "m.zip"
        << "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n W(z, 'small.txt'); W(z, 'big.bin', bytes(5000))"
        << "unpacked it would take more than 4096 bytes, the limit of the settings.";
    // The archive holds 3000 random bytes, and the script then sets 20 bytes at offset 100 to
    // zero; the import must report this as damage.
    QTest::newRow("damaged") << "m.zip"
        << "import os\nwith zipfile.ZipFile(out, 'w') as z:\n W(z, 'a.bin', os.urandom(3000))\n"
           "b = bytearray(open(out, 'rb').read()); b[100:120] = bytes(20); open(out, 'wb').write(b)"
        << "is damaged";
    // A .7z name with plain text inside: the extension alone does not make it an archive.
    QTest::newRow("not an archive") << "m.7z"
        << "open(out, 'wb').write(b'just some text, no archive at all' * 10)"
        << "it is damaged or not an archive of a known kind";
    // Marked encrypted in both headers, as a tool that encrypts it would.
    QTest::newRow("password") << "m.zip"
        << "with zipfile.ZipFile(out, 'w') as z:\n W(z, 'a.txt', b'0123456789ab' + b'secret')\n"
           "b = bytearray(open(out, 'rb').read())\n"
           "for sig, off in ((b'PK\\x03\\x04', 6), (b'PK\\x01\\x02', 8)):\n"
           " p = b.find(sig); b[p + off] |= 1\n"
           "open(out, 'wb').write(b)"
        << "it is protected by a password.";
}

void TestArchiveImport::refusals()
{
    QFETCH(QString, archive);
    QFETCH(QString, script);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString mods = dir.path() + "/game/MODS/";
    QVERIFY(QDir().mkpath(mods));
    const QString path = dir.path() + "/" + archive;
    MakeArchive(path, script);
    // Taken before the import and compared after it, so that nothing new appears beside the
    // archive either.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    TArchiveLimits limits;
    limits.MaxUnpackedSize = 4096;
    // Small limits let the count and size rows trip with tiny archives.
    limits.MaxEntries = 5;
    try {
        // The callback never stops the import, so any refusal comes from the archive itself.
        ImportArchive(path, mods, "Mod", limits, [](const QString &, int) { return true; });
        QFAIL("the archive was imported");
    } catch (const QvoraError &e) {
        // Every refusal message starts with the archive's full path and the same phrase; the row's
        // reason must follow somewhere after it.
        QVERIFY2(e.message().startsWith("The archive \"" + path + "\" cannot be imported: "), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    QCOMPARE(ModsEntries(mods), QStringList());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    // For tar rows the absolute entry must not have been written to "/tmp".
    QVERIFY(!QFileInfo::exists("/tmp/abs.txt") || archive != "m.tar");
}

void TestArchiveImport::lyingSizeStopsWriting()
{
    // The headers claim 10 bytes; the data unpacks to 100,000.
    QTemporaryDir dir;
    const QString mods = dir.path() + "/MODS/";
    QVERIFY(QDir().mkpath(mods));
    const QString path = dir.path() + "/m.zip";
    MakeArchive(path, "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n W(z, 'big.bin', bytes(100000))\n"
                      "b = bytearray(open(out, 'rb').read())\n"
                      "for sig, off in ((b'PK\\x03\\x04', 22), (b'PK\\x01\\x02', 24)):\n"
                      " p = b.find(sig); b[p + off:p + off + 4] = (10).to_bytes(4, 'little')\n"
                      "open(out, 'wb').write(b)");
    TArchiveLimits limits;
    limits.MaxUnpackedSize = 4096;
    // A check of the declared sizes alone would pass, so the import must also count the bytes as
    // it writes them and stop past 4096, leaving nothing in mods.
    QVERIFY_THROWS_EXCEPTION(QvoraError, ImportArchive(path, mods, "Mod", limits, [](const QString &, int) { return true; }));
    QCOMPARE(ModsEntries(mods), QStringList());
}

void TestArchiveImport::nonAsciiNames()
{
    QTemporaryDir dir;
    const QString mods = dir.path() + "/MODS/";
    QVERIFY(QDir().mkpath(mods));
    const QString path = dir.path() + "/m.zip";
    // UTF-8 with the flag, UTF-8 bytes without it, and Windows-1252 bytes without it.
    MakeArchive(path, "with zipfile.ZipFile(out, 'w') as z:\n W(z, 'Grün/Überblick.txt', b'1')\n"
                      " RAW(z, 'Grün/naïve.txt'.encode('utf-8'), b'2')\n"
                      " RAW(z, 'Grün/café €.txt'.encode('cp1252'), b'3')");
    QVERIFY(ImportArchive(path, mods, "Mod", {}, [](const QString &, int) { return true; }));
    // Listing sorts the names; the Windows-1252 name decodes to the same text it would have in
    // UTF-8.
    QCOMPARE(Listing(mods + "Mod"), (QStringList{QString::fromUtf8("café €.txt"), QString::fromUtf8("naïve.txt"),
                                                     QString::fromUtf8("Überblick.txt")}));
    // The contents "3" show that the decoded name belongs to the third entry, the one stored as
    // Windows-1252.
    QCOMPARE(ReadBytes(mods + "Mod/" + QString::fromUtf8("café €.txt")), QByteArray("3"));
    // Bytes that are not valid UTF-8 are read as Windows-1252, where 0x80 to 0x9F hold printable
    // characters.
    QCOMPARE(DecodeArchiveName("\x80\x9f\xe9"), QString::fromUtf8("€Ÿé"));
}

void TestArchiveImport::cancelLeavesNothing()
{
    QTemporaryDir dir;
    const QString mods = dir.path() + "/MODS/";
    QVERIFY(QDir().mkpath(mods));
    const QString path = dir.path() + "/m.zip";
    // Incompressible content, so that unpacking lasts long enough to be cancelled part-way.
    MakeArchive(path, "import os\nwith zipfile.ZipFile(out, 'w') as z:\n"
                      " for i in range(40): W(z, 'Top/f%d.bin' % i, os.urandom(4 << 20))");
    bool sawWork = false;
    // Once an "Unpacking" report with a percent above 0 arrives, the callback returns false;
    // ImportArchive then stops and returns false instead of throwing.
    const bool done = ImportArchive(path, mods, "Mod", {}, [&](const QString &text, int percent) {
        if (text.startsWith("Unpacking") && percent > 0)
            sawWork = true;
        return !sawWork;
    });
    QVERIFY(!done);
    QVERIFY(sawWork);
    // The partly unpacked mod folder is removed as well.
    QCOMPARE(ModsEntries(mods), QStringList());
}

void TestArchiveImport::takenNameIsRefused()
{
    QTemporaryDir dir;
    const QString mods = dir.path() + "/MODS/";
    // An existing mod folder with this name and a file inside it; the import must throw rather
    // than merge into it or overwrite the file.
    QVERIFY(QDir().mkpath(mods + "Mod"));
    WriteBytes(mods + "Mod/keep.txt", "mine");
    const QString path = dir.path() + "/m.zip";
    MakeArchive(path, "with zipfile.ZipFile(out, 'w') as z:\n W(z, 'keep.txt', b'theirs')");
    QVERIFY_THROWS_EXCEPTION(QvoraError, ImportArchive(path, mods, "Mod", {}, [](const QString &, int) { return true; }));
    QCOMPARE(ReadBytes(mods + "Mod/keep.txt"), QByteArray("mine"));
    QCOMPARE(ModsEntries(mods), QStringList{"Mod"});
}

void TestArchiveImport::modNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("archive");
    QTest::newRow("zip") << "/x/Big Mod.zip" << "Big Mod" << true;
    // The whole ".TAR.GZ" is removed in any case, and the dot in "1.2" stays.
    QTest::newRow("tar.gz whole") << "/x/Mod-1.2.TAR.GZ" << "Mod-1.2" << true;
    QTest::newRow("7z") << "/x/a.b.7z" << "a.b" << true;
    // "?", ":" and "|" each become "_"; the other blanks stay.
    QTest::newRow("refused characters") << "/x/what? a: mod|.rar" << "what_ a_ mod_" << true;
    QTest::newRow("leading dot and blanks") << "/x/. hidden .tgz" << "hidden" << true;
    // Not an archive, yet a name is still given: the whole file name, extension kept.
    QTest::newRow("not an archive") << "/x/readme.txt" << "readme.txt" << false;
    // ".zip" alone is not an archive name, and the leading dot is dropped from the name.
    QTest::newRow("only the extension") << "/x/.zip" << "zip" << false;
    // Spaces outside ASCII are trimmed like blanks, as the next row shows for U+3000.
    QTest::newRow("no-break space first") << "/x/\u00A0Cool Mod.zip" << "Cool Mod" << true;
    QTest::newRow("ideographic spaces around") << "/x/\u3000Mod\u3000.7z" << "Mod" << true;
    // The C1 control U+0085 is replaced by "_".
    QTest::newRow("C1 control") << "/x/Mod\u0085x.zip" << "Mod_x" << true;
    // Dots and blanks at the end are removed repeatedly: "Mod . " becomes "Mod".
    QTest::newRow("trailing dot and blank") << "/x/Mod . .zip" << "Mod" << true;
    // A device name such as "nul" gets a leading "_" even when an extension follows it.
    QTest::newRow("device name") << "/x/nul.txt.zip" << "_nul.txt" << true;
    // 250 characters are cut to 243.
    QTest::newRow("longer than a mod name may be") << "/x/" + QString(250, u'm') + ".zip" << QString(243, u'm') << true;
}

void TestArchiveImport::modNames()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(bool, archive);
    QCOMPARE(ArchiveModName(path), name);
    QCOMPARE(IsArchiveName(path), archive);
}

// Many small files pass the check of the free space (their sizes add up to little) but take a
// page each: the disk fills while they are unpacked. The message gives the system's reason,
// and nothing is left in the mods folder.
void TestArchiveImport::fullDiskNamesTheReason()
{
    TSmallDisk disk;
    // The test needs a small, nearly full file system; without one it is skipped.
    if (!disk.Mounted())
        QSKIP(TSmallDisk::SkipReason());
    QTemporaryDir dir;
    const QString path = dir.path() + "/Many.zip";
    // 64 files of one byte each, 64 bytes in all, little enough to pass the free-space check.
    MakeArchive(path, "with zipfile.ZipFile(out, 'w') as z:\n for i in range(64): W(z, 'f%d.txt' % i, b'x')\n");
    const QString mods = disk.Path() + "MODS/";
    QVERIFY(QDir().mkpath(mods));
    QVERIFY(disk.LeaveFree(32));
    QString error;
    try {
        ImportArchive(path, mods, "Mod", {}, [](const QString &, int) { return true; });
    } catch (const QvoraError &e) {
        error = e.message();
    }
    // The message names a file under mods and ends with the system's reason for the failure.
    QVERIFY2(error.startsWith("Cannot write the file \"" + mods), qPrintable(error));
    QVERIFY2(error.endsWith(": No space left on device."), qPrintable(error));
    // Nothing at all remains in mods, not even the mod folder.
    QCOMPARE(QDir(mods).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestArchiveImport)
#include "test_archiveimport.moc"
