// A folder copied or moved into the mods folder comes in whole or not at all: it is made in a
// hidden staging folder and renamed into place once complete, and a failure (an unreadable
// file, a full disk) or a Cancel leaves nothing behind, with the error shown under the
// operation's own title.
#include "library/modfolders.h"
#include "library/shellfileop.h"
#include "platform/fileops.h"
#include "support/permissions.h"
#include "support/smalldisk.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Says yes, answers Cancel at one progress call, and records what the mods folder showed at
// every progress call.
class TWatchingUi : public TShellUi {
public:
    explicit TWatchingUi(const QString &mods) : FMods(mods) {}
    QStringList errors, errorTitles;
    QStringList seen; // visible entries of the mods folder at any progress call
    int progressCalls = 0;
    int cancelAt = 0;

    bool Confirm(const QString &, const QString &) override { return true; }
    TReplace AskReplace(const QString &, const QString &) override { return rpCancel; }
    bool Progress(const QString &, const QString &, int) override
    {
        for (const QString &name : QDir(FMods).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (!seen.contains(name))
                seen << name;
        return ++progressCalls != cancelAt;
    }
    void EndProgress() override {}
    void Error(const QString &title, const QString &text) override
    {
        errorTitles << title;
        errors << text;
    }

private:
    QString FMods;
};

QStringList EverythingIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void MakeBigMod(const QString &folder)
{
    WriteBytes(folder + "/a.txt", "alpha");
    WriteBytes(folder + "/data/b.bin", QByteArray(64 << 10, 'b'));
    WriteBytes(folder + "/data/c.bin", QByteArray(64 << 10, 'c'));
}

} // namespace

class TestFolderImport : public QObject {
    Q_OBJECT
private slots:
    void failureLeavesNoHalfMod_data();
    void failureLeavesNoHalfMod();
    void copyBecomesVisibleWhole();
    void cancelAsTheCopyEndsLeavesNothing();
    void failedDeleteNamesTheFile();
};

void TestFolderImport::failureLeavesNoHalfMod_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("cause");
    QTest::newRow("copy, unreadable file") << int(foCopy) << "unreadable";
    QTest::newRow("copy, disk full") << int(foCopy) << "full";
    QTest::newRow("move across file systems, disk full") << int(foMove) << "full";
}

void TestFolderImport::failureLeavesNoHalfMod()
{
    QFETCH(int, op);
    QFETCH(QString, cause);
    QTemporaryDir outside;
    const QString source = outside.path() + "/Big";
    MakeBigMod(source);
    TSmallDisk disk;
    QTemporaryDir local;
    QString mods = local.path() + "/MODS";
    QString failing = source + "/data/c.bin";
    QString reason = "Permission denied";
    if (cause == "full") {
        if (!disk.Mounted())
            QSKIP(TSmallDisk::SkipReason());
        mods = disk.Path() + "MODS";
        reason = "No space left on device";
    }
    QVERIFY(QDir().mkpath(mods));
    if (cause == "full")
        QVERIFY(disk.LeaveFree(96));
    else
        QVERIFY(QFile::setPermissions(failing, QFile::Permissions()));
    const auto restore = qScopeGuard([&] { QFile::setPermissions(failing, QFile::ReadOwner | QFile::WriteOwner); });
    const TPermissionsEnforced enforced;
    if (cause == "unreadable" && TPermissionsEnforced::OpensFor(failing, O_RDONLY))
        QSKIP("Permissions do not stop this user from reading files.");

    TWatchingUi ui(mods);
    QVERIFY(!ShellFileOperation(ui, TFileOp(op), fofAllowUndo, {source}, mods));
    const QString title = op == foCopy ? "Copy" : "Move";
    // Which of the two large files meets the full disk depends on the folder's order.
    QCOMPARE(ui.errors.size(), 1);
    QVERIFY2(ui.errors.first().startsWith("Cannot copy \"" + source + "/data/"), qPrintable(ui.errors.first()));
    QVERIFY2(ui.errors.first().contains("\" to \"" + mods + "/Big/data/"), qPrintable(ui.errors.first()));
    QVERIFY2(ui.errors.first().endsWith(". " + reason + "."), qPrintable(ui.errors.first()));
    QCOMPARE(ui.errorTitles, QStringList{title});
    QCOMPARE(EverythingIn(mods), QStringList());
    QCOMPARE(ui.seen, QStringList());
    QCOMPARE(EverythingIn(source), QStringList({"a.txt", "data"}));
}

// At every moment of a copy the mods folder shows no part of the new mod; it appears whole.
void TestFolderImport::copyBecomesVisibleWhole()
{
    QTemporaryDir dir;
    const QString mods = dir.path() + "/MODS";
    MakeBigMod(dir.path() + "/outside/Big");
    QVERIFY(QDir().mkpath(mods));
    TWatchingUi ui(mods);
    QVERIFY(ShellFileOperation(ui, foCopy, fofAllowUndo, {dir.path() + "/outside/Big"}, mods));
    QVERIFY(ui.errors.isEmpty());
    // Before the copy and once it is complete, before it is renamed into place.
    QVERIFY(ui.progressCalls >= 2);
    QCOMPARE(ui.seen, QStringList());
    QCOMPARE(EverythingIn(mods), QStringList{"Big"});
    QCOMPARE(ReadBytes(mods + "/Big/data/c.bin"), QByteArray(64 << 10, 'c'));
}

// Cancel pressed while the last file is copied still counts: nothing comes in.
void TestFolderImport::cancelAsTheCopyEndsLeavesNothing()
{
    QTemporaryDir dir;
    const QString mods = dir.path() + "/MODS";
    WriteBytes(dir.path() + "/outside/Small/a.txt", "a");
    QVERIFY(QDir().mkpath(mods));
    TWatchingUi ui(mods);
    // The first call comes before the copy starts; any later one while or after it runs.
    ui.cancelAt = 2;
    QVERIFY(!ShellFileOperation(ui, foCopy, fofAllowUndo, {dir.path() + "/outside/Small"}, mods));
    QVERIFY(ui.errors.isEmpty());
    QCOMPARE(EverythingIn(mods), QStringList());
    QCOMPARE(ReadBytes(dir.path() + "/outside/Small/a.txt"), QByteArray("a"));
}

// A delete that fails names the file and the reason under the operation's title.
void TestFolderImport::failedDeleteNamesTheFile()
{
    QTemporaryDir dir;
    const QString mods = dir.path() + "/MODS";
    WriteBytes(mods + "/Old/locked/a.txt", "a");
    QVERIFY(QFile::setPermissions(mods + "/Old/locked", QFile::ReadOwner | QFile::ExeOwner));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(mods + "/Old/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const TPermissionsEnforced enforced;
    if (TPermissionsEnforced::OpensFor(mods + "/Old/locked/probe", O_WRONLY | O_CREAT))
        QSKIP("Permissions do not stop this user from writing into folders.");
    TWatchingUi ui(mods);
    QVERIFY(!ShellFileOperation(ui, foDelete, 0, {mods + "/Old"}, QString()));
    QCOMPARE(ui.errors,
             QStringList{"Cannot delete \"" + mods + "/Old/locked/a.txt\". Permission denied."});
    QCOMPARE(ui.errorTitles, QStringList{"Delete"});
    QCOMPARE(ReadBytes(mods + "/Old/locked/a.txt"), QByteArray("a"));
}

QTEST_GUILESS_MAIN(TestFolderImport)
#include "test_folderimport.moc"
