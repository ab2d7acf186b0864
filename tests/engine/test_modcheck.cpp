// The whole-mod check against hostile mods: links, names Windows cannot hold, names too long
// for a backup, and two entries that would write one game path; and the copy that never
// follows a link swapped in after the check.
#include "base/error.h"
#include "engine/allfilesiterator.h"
#include "engine/modcheck.h"
#include "engine/modengine.h"
#include "platform/filenames.h"
#include "support/testfiles.h"
#include "support/tree.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

// Satisfies the progress interface with calls that do nothing, so InstallModFiles can run in
// linkSwappedInAfterTheCheck without anything being recorded.
class TNoProgress : public TEngineProgress {
public:
    void Begin(int) override {}
    void Step() override {}
    void End() override {}
};

// A game folder with its mods folder, and a folder outside it holding what a link might reach.
class TGame {
public:
    // Every path ends with a slash, so the tests build paths by plain concatenation. The backup
    // and log folders are made up front, and data/level1.dat gives a mod a game file to replace.
    TGame()
    {
        Base = FDir.path() + u'/';
        Outside = Base + QStringLiteral("outside/");
        Folders = TModFolders::ForGame(Base + QStringLiteral("game/"), QStringLiteral("MODS"));
        QDir().mkpath(Folders.Backup);
        QDir().mkpath(Folders.Logs);
        WriteBytes(Outside + "secret.txt", "secret");
        WriteBytes(Outside + "keys/id", "key");
        WriteBytes(Folders.Game + "data/level1.dat", "game");
    }
    // Entries of a mod: relative path -> content, where "<link to X>" makes a symbolic link
    // to X ("%outside%" stands for the outside folder) and a path ending in "/" a folder.
    void PutMod(const QString &modName, const TTree &entries)
    {
        const QString modFolder = Folders.ModFolder(modName);
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            const QString path = modFolder + it.key();
            // A key holding lone surrogates such as U+DCFF encodes to bytes that are not UTF-8.
            // PutRawName writes such a file byte for byte instead of through the Qt calls below.
            if (!QUtf8StringView(filenames::encode(path)).isValidUtf8()) {
                PutRawName(path, it.value());
                continue;
            }
            // A key ending in "/" is itself the folder to make. Any other key gets its parent
            // made, so the link or file below has somewhere to go.
            QVERIFY(QDir().mkpath(it.key().endsWith(u'/') ? path : QFileInfo(path).path()));
            if (it.value().startsWith("<link to ")) {
                // mid(9) drops "<link to " and chopped(1) drops the closing ">". For example,
                // "<link to %outside%secret.txt>" becomes Outside + "secret.txt". A target without
                // "%outside%", such as "a.txt", stays relative, so the link resolves beside itself
                // inside the mod.
                const QString target = QString::fromUtf8(it.value().mid(9).chopped(1)).replace("%outside%", Outside);
                QVERIFY(QFile::link(target, path));
            } else if (!it.key().endsWith(u'/')) {
                // The mkpath above has already made a folder entry, so only a plain file still
                // needs its bytes written.
                WriteBytes(path, it.value());
            }
        }
    }

    // A file whose path holds bytes that are not UTF-8, given as filenames.h decodes them.
    static void PutRawName(const QString &path, const QByteArray &content)
    {
        // The encoded bytes go to std::filesystem as a std::string, so the name reaches the disk
        // unchanged.
        const std::filesystem::path raw(filenames::encode(path).toStdString());
        std::filesystem::create_directories(raw.parent_path());
        std::ofstream(raw, std::ios::binary) << content.toStdString();
        QVERIFY(std::filesystem::is_regular_file(raw));
    }

    QString Base;
    QString Outside;
    TModFolders Folders;

private:
    // It is declared after the path fields, but it is still constructed before the constructor
    // body first reads its path. Destroying it removes the whole tree: game, mods and outside
    // folder.
    QTemporaryDir FDir;
};

} // namespace

class TestModCheck : public QObject {
    Q_OBJECT
private slots:
    void hostileEntries_data();
    void hostileEntries();
    void linkSwappedInAfterTheCheck();
};

// Each row gives a mod name, the mod's entries and the substrings the refusal must contain. An
// empty list means CheckModTree must accept the mod.
void TestModCheck::hostileEntries_data()
{
    QTest::addColumn<QString>("modName");
    QTest::addColumn<TTree>("entries");
    QTest::addColumn<QStringList>("named"); // what the message must name; none: accepted
    // The content of ordinary entries does not matter; only their names and kinds are checked.
    const QByteArray file = "mod";
    QTest::newRow("file link out of the mod")
        << "M" << TTree{{"Data/x.txt", "<link to %outside%secret.txt>"}} << QStringList{"Data/x.txt", "symbolic link"};
    QTest::newRow("folder link out of the mod")
        << "M" << TTree{{"ok.txt", file}, {"Stolen", "<link to %outside%keys>"}} << QStringList{"Stolen", "symbolic link"};
    QTest::newRow("dangling link") << "M" << TTree{{"data/gone.dat", "<link to %outside%nowhere>"}}
                                   << QStringList{"data/gone.dat", "symbolic link"};
    QTest::newRow("link to a file of the mod")
        << "M" << TTree{{"a.txt", file}, {"b.txt", "<link to a.txt>"}} << QStringList{"b.txt", "symbolic link"};
    QTest::newRow("three dots") << "M" << TTree{{"Data/...", file}} << QStringList{"Data/...", "ends with a dot"};
    QTest::newRow("blank and two dots") << "M" << TTree{{"Data/ ../x.txt", file}} << QStringList{"Data/ ../", "ends with a dot"};
    QTest::newRow("trailing dot") << "M" << TTree{{"x.dat.", file}} << QStringList{"x.dat.", "Windows drops"};
    QTest::newRow("trailing blank") << "M" << TTree{{"y.dat ", file}} << QStringList{"y.dat ", "Windows drops"};
    QTest::newRow("folder with a trailing blank") << "M" << TTree{{"data /x.txt", file}} << QStringList{"data /"};
    QTest::newRow("device name") << "M" << TTree{{"nul.txt", file}} << QStringList{"nul.txt", "device"};
    QTest::newRow("device name in another case") << "M" << TTree{{"data/Com1.dat", file}} << QStringList{"data/Com1.dat", "device"};
    QTest::newRow("device name of a folder") << "M" << TTree{{"AUX/x.txt", file}} << QStringList{"AUX/", "device"};
    // 248 "f" plus ".dat" is 252 bytes, and the backup adds ".Mod", giving 256, one over the 255
    // the message names. The row with 247 "f" comes to exactly 255 and is accepted.
    QTest::newRow("backup name too long")
        << "Mod" << TTree{{QString(248, u'f') + ".dat", file}} << QStringList{QString(248, u'f') + ".dat.Mod", "255 bytes"};
    QTest::newRow("mod name with a trailing dot") << "Mod." << TTree{{"x.txt", file}} << QStringList{"Mod.", "Windows drops"};
    QTest::newRow("mod name of a device") << "con" << TTree{{"x.txt", file}} << QStringList{"con", "device"};
    // A name of 244 bytes is one over the 243 the message names.
    QTest::newRow("mod name too long for its log")
        << QString(244, u'm') << TTree{{"x.txt", file}} << QStringList{QString(244, u'm'), "243 bytes"};
    // With the blank trimmed, the marker aims at a.dat, which the mod also installs, so both names
    // point at one game path and both are quoted in the message.
    QTest::newRow("removal marker with a leading blank beside its file")
        << "M" << TTree{{" a.dat-REMOVE", file}, {"a.dat", file}} << QStringList{"\" a.dat-REMOVE\"", "\"a.dat\""};
    QTest::newRow("removal marker in another case beside its file")
        << "M" << TTree{{"data/d.dat-REMOVE", file}, {"Data/d.dat", file}} << QStringList{"data/d.dat-REMOVE", "Data/d.dat"};
    QTest::newRow("two files differing in case")
        << "M" << TTree{{"Data/Textures/A.DDS", file}, {"data/textures/a.dds", file}}
        << QStringList{"Data/Textures/A.DDS", "data/textures/a.dds"};
    // A file and a folder that would occupy one game path, differing only in case, are refused
    // too.
    QTest::newRow("a file and a folder differing in case")
        << "M" << TTree{{"Data/Maps", file}, {"data/maps/m.dat", file}} << QStringList{"Data/Maps", "data/maps/"};
    // Bytes that are not UTF-8 (0xFF, a lone 0xE9) read as U+FFFD; named so, before anything changes.
    QTest::newRow("a file name that is not UTF-8")
        << "M" << TTree{{"ok.txt", file}, {"Data/bad" + QString(QChar(0xDCFF)) + ".txt", file}}
        << QStringList{"Data/bad\uFFFD.txt", "not valid UTF-8"};
    // A bad byte in a folder's name is reported on the folder, with its trailing slash, rather
    // than on the file below it.
    QTest::newRow("a folder name that is not UTF-8")
        << "M" << TTree{{"ok.txt", file}, {"Fold" + QString(QChar(0xDCE9)) + "r/x.txt", file}}
        << QStringList{"Fold\uFFFDr/", "not valid UTF-8"};
    // Only a top-level folder is refused; the row "a folder of that name below the top" shows the
    // same name accepted deeper down.
    QTest::newRow("top folder named like the store's originals")
        << "M" << TTree{{"!Originals/B/Data/x", file}} << QStringList{"!Originals/", "originals"};

    // What stays allowed.
    QTest::newRow("one name in different folders")
        << "Mod" << TTree{{"Data/Textures/A.DDS", file}, {"Data/Models/a.dds", file}} << QStringList();
    QTest::newRow("folders of one name merge") << "Mod" << TTree{{"Data/a.dat", file}, {"data/b.dat", file}} << QStringList();
    // A marker at the top aims at "\a.dat", which is a different game path from data\a.dat, so
    // there is no clash.
    QTest::newRow("a marker for a file of another folder")
        << "Mod" << TTree{{"a.dat-REMOVE", file}, {"data/a.dat", file}} << QStringList();
    QTest::newRow("leading blank") << "Mod" << TTree{{" lead.txt", file}} << QStringList();
    // A real U+FFFD in a name is accepted, so the refusal above rests on the bytes on disk, not on
    // the character shown.
    QTest::newRow("a name that holds U+FFFD itself") << "Mod" << TTree{{"odd\uFFFD.txt", file}} << QStringList();
    // A name is a device name only when its stem matches exactly, so console, COM10 and nul_ pass.
    QTest::newRow("no device names")
        << "Mod" << TTree{{"console.txt", file}, {"COM10.dat", file}, {"nul_.txt", file}} << QStringList();
    // With the mod's name "Mod" the backup's name takes 255 bytes.
    QTest::newRow("longest backup name") << "Mod" << TTree{{QString(247, u'f') + ".dat", file}} << QStringList();
    QTest::newRow("a folder of that name below the top")
        << "Mod" << TTree{{"Data/!ORIGINALS/x.dat", file}} << QStringList();
    // Links are refused only where the mod would install them; documentation and dot-folders are
    // skipped, so links inside them pass.
    QTest::newRow("documentation and hidden folders are never installed")
        << "Mod"
        << TTree{{"x.txt", file}, {"documentation/link", "<link to %outside%secret.txt>"}, {".git", "<link to %outside%keys>"}}
        << QStringList();
}

// The game tree, MODS/ left out, is read before the check so that a refusal can be shown to have
// changed nothing.
void TestModCheck::hostileEntries()
{
    QFETCH(QString, modName);
    QFETCH(TTree, entries);
    QFETCH(QStringList, named);
    TGame game;
    game.PutMod(modName, entries);
    const TTree before = TreeOf(game.Folders.Game, QStringLiteral("MODS/"));

    // ErrorOf yields the thrown message, or nothing when the call returns normally.
    const auto error = ErrorOf([&] { CheckModTree(game.Folders, modName, {}); });
    if (named.isEmpty()) {
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
        return;
    }
    QVERIFY(error);
    for (const QString &part : named)
        QVERIFY2(error->contains(part), qPrintable(*error));
    QCOMPARE(TreeOf(game.Folders.Game, QStringLiteral("MODS/")), before);
}

// The mod passes the check with plain files. Then data/x.txt is replaced by a link leading out,
// between the check and the copy, and the copy must notice this for itself.
void TestModCheck::linkSwappedInAfterTheCheck()
{
    TGame game;
    game.PutMod("M", {{"data/level1.dat", "mod"}, {"data/x.txt", "mod"}});
    // The install is given the checked tree rather than a fresh listing of the folder, which is
    // why it must still test each entry as it copies it.
    const TFolderTree tree = CheckModTree(game.Folders, "M", {});
    const TTree before = TreeOf(game.Folders.Game, QStringLiteral("MODS/"));
    const QString swapped = game.Folders.ModFolder("M") + "data/x.txt";
    QVERIFY(QFile::remove(swapped));
    QVERIFY(QFile::link(game.Outside + "secret.txt", swapped));

    TNoProgress progress;
    // The mod also replaces the game's data/level1.dat. Whatever the install had already written
    // before meeting the link must be undone for the comparison below to hold.
    const auto error = ErrorOf([&] { InstallModFiles(game.Folders, tree, "M", progress); });
    QVERIFY(error);
    QVERIFY2(error->contains(swapped) && error->contains("symbolic link"), qPrintable(*error));
    // Everything the enable had done is put back.
    QCOMPARE(TreeOf(game.Folders.Game, QStringLiteral("MODS/")), before);
}

QTEST_GUILESS_MAIN(TestModCheck)
#include "test_modcheck.moc"
