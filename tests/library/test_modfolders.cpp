// The rules of the mods folder's entries: the names a mod folder may take, free names,
// activated mods, and what a rename, a delete or an import is refused for.
#include "engine/folders.h"
#include "engine/modname.h"
#include "library/modfolders.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A game folder whose mods folder holds the mods "Mod" and "Other" and the file "notes.txt";
// "Active" is in the activation record and "Logged" has an install log (neither has a folder).
// Beside the game folder: folders to import, one of them a link, "via", a link to the mods
// folder, and "toGame", a link to the game folder.
struct TModsFixture {
    // The members are initialised in the order they are declared: root needs dir, and folders
    // needs root.
    QTemporaryDir dir;
    QString root = dir.path() + "/";
    // The Mods, Logs and Game paths are joined directly with names below, so each is expected to
    // end in a separator.
    TModFolders folders = TModFolders::ForGame(root + "game/", "MODS");
    TModsFixture()
    {
        for (const char *mod : {"Mod", "Other"})
            WriteBytes(folders.Mods + mod + "/m.txt", "m");
        WriteBytes(folders.Mods + "notes.txt", "n");
        // The activation record: "Active" is recorded with the value 1 but has no folder.
        WriteBytes(folders.Mods + "QVORA.ini", "[MODS]\r\nActive=1\r\n");
        // The install log "Logged install.log" belongs to the mod named "Logged", which also has
        // no folder.
        WriteBytes(folders.Logs + "Logged install.log", "");
        // MODSX begins like MODS, so prefix checks have to compare whole folder names.
        WriteBytes(folders.Game + "MODSX/x.txt", "x");
        WriteBytes(folders.Game + "Data/Textures/t.dds", "t");
        // Folders to import: "Mod" is an exact clash, "other", "active" and "logged" clash only in
        // letter case, "!BACKUP" is a store's name and "Real" sits behind the link "Linked".
        for (const char *folder : {"Fresh", "Mod", "other", "active", "logged", "!BACKUP", "Real"})
            WriteBytes(root + "outside/" + folder + "/f.txt", "f");
        QVERIFY(QFile::link(root + "outside/Real", root + "outside/Linked"));
        QVERIFY(QFile::link(folders.Mods, root + "via"));
        QVERIFY(QFile::link(folders.Game, root + "toGame"));
    }
};

// %1 is filled with the name as passed to the call, which for a rename can be the new name as
// typed.
const QString ActivatedText = "The mod \"%1\" is activated. Deactivate it first: its install log and backups "
                              "belong to its folder's name.";
// %1 is the clashing entry's name as it is spelled on disk, such as "Other" or "notes.txt".
const QString TakenText = "The mods folder already holds \"%1\" (letter case aside); choose another name.";

} // namespace

class TestModFolders : public QObject {
    Q_OBJECT
private slots:
    void trimBlanks();
    void nameProblems_data();
    void nameProblems();
    void freeModName_data();
    void freeModName();
    void freeModNameGivesUp();
    void activatedMods();
    void newFolderName_data();
    void newFolderName();
    void renameRefusal_data();
    void renameRefusal();
    void deleteRefusal_data();
    void deleteRefusal();
    void importRefusal_data();
    void importRefusal();
    void importMoveRefusal_data();
    void importMoveRefusal();
    void liesInModsFolder_data();
    void liesInModsFolder();
};

void TestModFolders::trimBlanks()
{
    // Control characters such as \x01, CR and LF count as blanks at both ends; a name of blanks
    // alone becomes empty.
    QCOMPARE(TrimBlanks(QString(" \t\x01 My Mod \r\n")), QString("My Mod"));
    QCOMPARE(TrimBlanks("   "), QString());
}

void TestModFolders::nameProblems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");
    // Parentheses and blanks inside a name are accepted.
    QTest::newRow("plain") << "My Mod (v2)" << "";
    QTest::newRow("empty") << "" << "The name of a mod cannot be empty.";
    QTest::newRow("dot") << ".hidden"
                         << "\".hidden\" begins with a dot, which would hide the mod; choose a name "
                            "without a leading dot.";
    // The store names are refused regardless of case.
    QTest::newRow("backup store") << "!backup"
                                  << "\"!backup\" is the name of a folder in which QVORA keeps its own "
                                     "records; choose another name.";
    QTest::newRow("install logs") << "!INSTLOGS"
                                  << "\"!INSTLOGS\" is the name of a folder in which QVORA keeps its own "
                                     "records; choose another name.";
    // "../x" is refused for its slash, so leaving the mods folder is stopped by the character
    // rule.
    QTest::newRow("leaves the folder") << "../x"
                                       << "\"../x\" cannot be the name of a mod: the name holds one of the "
                                          "characters \" * / : < > ? \\ |.";
    // ".." gets its own reason rather than the leading-dot one.
    QTest::newRow("parent") << ".." << "\"..\" cannot be the name of a mod: the name is \"..\".";
    QTest::newRow("colon") << "a:b"
                           << "\"a:b\" cannot be the name of a mod: the name holds one of the characters "
                              "\" * / : < > ? \\ |.";
    // The names of the program's own files are refused regardless of case, for example
    // "qvora.LOCK".
    for (const char *file : {"QVORA.ini", "qvora.LOCK", "QVORA File Snapshot.txt"})
        QTest::newRow(file) << file
                            << QString("\"%1\" is the name of a file that QVORA keeps in the mods folder; choose "
                                       "another name.").arg(file);
    QTest::newRow("trailing dot") << "Mod."
                                  << "\"Mod.\" cannot be the name of a mod: the name ends with a dot or a blank, "
                                     "which Windows drops.";
    QTest::newRow("device") << "Nul.txt"
                            << "\"Nul.txt\" cannot be the name of a mod: the name is reserved for a device on "
                               "Windows (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or without an "
                               "extension).";
    // 243 bytes plus the 12 of " install.log" make 255, the most a file name may have; 244 bytes
    // go over that limit.
    QTest::newRow("too long for its install log")
        << QString(244, u'm')
        << "\"" + QString(244, u'm') + "\" cannot be the name of a mod: the name takes more than 243 bytes "
                                       "(UTF-8), so its install log's name would be longer than the 255 bytes a "
                                       "file name may have.";
    QTest::newRow("longest") << QString(243, u'm') << "";
}

void TestModFolders::nameProblems()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    QCOMPARE(NewModNameRefusal(name), problem);
}

void TestModFolders::newFolderName_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    // "%d" is replaced with the lowest number, counting from 1, whose name is not taken.
    QTest::newRow("first free") << "New (%d)" << QStringList{"New (1)", "New (2)"} << "New (3)" << false;
    QTest::newRow("none yet") << "New (%d)" << QStringList() << "New (1)" << false;
    // A refused pattern gives an empty name together with a problem.
    QTest::newRow("leaves the mods folder") << "../../escape (%d)" << QStringList() << "" << true;
    QTest::newRow("hidden") << ".New %d" << QStringList() << "" << true;
    QTest::newRow("reserved") << "!BACKUP" << QStringList() << "" << true;
    QTest::newRow("no number, free") << "Fresh" << QStringList() << "Fresh" << false;
    // Without "%d", a taken name gives an empty name and no problem.
    QTest::newRow("no number, taken") << "Fresh" << QStringList{"Fresh"} << "" << false;
    // Taken names are compared regardless of case.
    QTest::newRow("taken in another case") << "New (%d)" << QStringList{"new (1)"} << "New (2)" << false;
    // "Recorded (1)" exists only in the activation record, not as a folder, and is still skipped.
    QTest::newRow("an activated mod's name") << "Recorded (%d)" << QStringList() << "Recorded (2)" << false;
    // Only the install log "logged (1) install.log" exists, in another case, and it still takes
    // the number 1.
    QTest::newRow("a logged mod's name") << "LOGGED (%d)" << QStringList() << "LOGGED (2)" << false;
}

// The name F7 creates: never outside the mods folder, never an endless search.
void TestModFolders::newFolderName()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const TModFolders folders = TModFolders::ForGame(dir.path(), "MODS");
    // The activation record and the install log that the last two rows need.
    WriteBytes(folders.Mods + "QVORA.ini", "[MODS]\r\nRecorded (1)=1\r\n");
    WriteBytes(folders.Logs + "logged (1) install.log", "");
    for (const QString &folder : existing)
        QVERIFY(QDir().mkpath(folders.Mods + folder));
    QString problem;
    // The problem comes back through the third parameter; the name is the return value.
    QCOMPARE(NewModFolderName(folders, pattern, problem), name);
    QCOMPARE(!problem.isEmpty(), refused);
}

void TestModFolders::freeModName_data()
{
    QTest::addColumn<QStringList>("existing"); // entries of the mods folder
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("name");
    QTest::newRow("free") << QStringList() << "Cool Mod" << "Cool Mod";
    // A trailing "/" in an entry makes it a folder, and anything else is created as a file; see
    // the loop below.
    QTest::newRow("taken in another case") << QStringList{"cool mod/"} << "Cool Mod" << "Cool Mod (2)";
    QTest::newRow("taken by a file") << QStringList{"Cool Mod"} << "Cool Mod" << "Cool Mod (2)";
    // Numbering starts at 2 and checks names regardless of case: A, "A (2)" and "a (3)" are taken,
    // so "A (4)" is the result.
    QTest::newRow("first free number") << QStringList{"A/", "A (2)/", "a (3)/"} << "A" << "A (4)";
    // A gap is filled: with "X (2)" free, it is used before "X (4)".
    QTest::newRow("a number in the middle free") << QStringList{"X/", "X (3)/"} << "X" << "X (2)";
    QTest::newRow("activated") << QStringList() << "Active" << "Active (2)";
    QTest::newRow("activated in another case") << QStringList() << "ACTIVE" << "ACTIVE (2)";
    QTest::newRow("logged") << QStringList() << "Logged" << "Logged (2)";
    // The name of the settings file is refused, so a number is added.
    QTest::newRow("settings file's name") << QStringList() << "QVORA.ini" << "QVORA.ini (2)";
    // An empty wanted name falls back to "Imported mod", which is taken here.
    QTest::newRow("stand-in") << QStringList{"Imported mod/"} << "" << "Imported mod (2)";
    // The wanted name is refused for its colon, so a numbered name is made instead, and that one
    // is cleaned: the leading no-break space goes and the colon becomes "_".
    QTest::newRow("numbered names are clean") << QStringList() << "\u00A0a:b" << "a_b (2)";
    // " (2)" takes 4 characters, so the name is cut to 239 to stay within the limit of 243.
    QTest::newRow("the number's room comes off the name")
        << QStringList{QString(243, u'x') + u'/'} << QString(243, u'x') << QString(239, u'x') + " (2)";
}

void TestModFolders::freeModName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, wanted);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const TModFolders folders = TModFolders::ForGame(dir.path(), "MODS");
    WriteBytes(folders.Mods + "QVORA.ini", "[MODS]\r\nActive=1\r\n");
    WriteBytes(folders.Logs + "Logged install.log", "");
    for (const QString &entry : existing) {
        // A trailing "/" marks a folder to create; any other entry becomes an empty file.
        if (entry.endsWith(u'/'))
            QVERIFY(QDir().mkpath(folders.Mods + entry));
        else
            WriteBytes(folders.Mods + entry, "");
    }
    QCOMPARE(FreeModName(folders, wanted), name);
}

// A name no number can make acceptable ends the search with a reason, never an endless loop.
void TestModFolders::freeModNameGivesUp()
{
    QTemporaryDir dir;
    const TModFolders folders = TModFolders::ForGame(dir.path(), "MODS");
    QVERIFY(QDir().mkpath(folders.Mods));
    // No number can fix a leading dot, so these names end with an error instead of counting up
    // forever.
    for (const QString &wanted : {QString(".hidden"), QString("...")}) {
        const auto error = ErrorOf([&] { FreeModName(folders, wanted); });
        QVERIFY(error);
        QVERIFY2(error->contains("No free name was found for the mod \"" + wanted + "\""), qPrintable(*error));
    }
}

void TestModFolders::activatedMods()
{
    QTemporaryDir dir;
    const TModFolders folders = TModFolders::ForGame(dir.path(), "MODS");
    // "Off=0" does not count as activated, names are matched regardless of case, and an install
    // log alone is enough.
    WriteBytes(folders.Mods + "QVORA.ini", "[MODS]\r\nRecorded=1\r\nOff=0\r\n");
    WriteBytes(folders.Logs + "logged install.log", "");
    QVERIFY(IsActivatedMod(folders, "recorded"));
    QVERIFY(!IsActivatedMod(folders, "Off"));
    QVERIFY(IsActivatedMod(folders, "Logged"));
    QVERIFY(!IsActivatedMod(folders, "Other"));
}

void TestModFolders::renameRefusal_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a free name") << "Mod" << "Renamed" << "";
    // Renaming a mod to its own name in another case is allowed.
    QTest::newRow("its own name in another case") << "Mod" << "MOD" << "";
    QTest::newRow("another mod's name") << "Mod" << "Other" << TakenText.arg("Other");
    QTest::newRow("another mod's name in another case") << "Mod" << "OTHER" << TakenText.arg("Other");
    QTest::newRow("a file's name in another case") << "Mod" << "Notes.TXT" << TakenText.arg("notes.txt");
    // A mod that is activated cannot be renamed.
    QTest::newRow("an activated mod") << "Active" << "Calm" << ActivatedText.arg("Active");
    // Taking the name of an activated mod is refused too, and %1 carries the new name as it was
    // typed.
    QTest::newRow("an activated mod's name in another case") << "Mod" << "active" << ActivatedText.arg("active");
    QTest::newRow("a logged mod's name") << "Mod" << "LOGGED" << ActivatedText.arg("LOGGED");
    QTest::newRow("a store's name") << "Mod" << "!Instlogs"
                                    << "\"!Instlogs\" is the name of a folder in which QVORA keeps its own "
                                       "records; choose another name.";
    QTest::newRow("leaving the mods folder") << "Mod" << "../Up"
                                             << "\"../Up\" cannot be the name of a mod: the name holds one of "
                                                "the characters \" * / : < > ? \\ |.";
}

void TestModFolders::renameRefusal()
{
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QFETCH(QString, refusal);
    // Each row gets its own fixture, so no row sees the files of another.
    const TModsFixture fx;
    QCOMPARE(RenameRefusal(fx.folders, oldName, newName), refusal);
}

void TestModFolders::deleteRefusal_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a mod") << "Mod" << "";
    QTest::newRow("recorded, in another case") << "ACTIVE" << ActivatedText.arg("ACTIVE");
    QTest::newRow("logged") << "Logged" << ActivatedText.arg("Logged");
}

void TestModFolders::deleteRefusal()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    const TModsFixture fx;
    QCOMPARE(DeleteRefusal(fx.folders, name), refusal);
}

void TestModFolders::importRefusal_data()
{
    // Copied in.
    QTest::addColumn<QString>("source"); // below the fixture's root
    QTest::addColumn<QString>("refusal"); // %1: the source's full path as given
    QTest::newRow("a fresh folder") << "outside/Fresh" << "";
    QTest::newRow("given with a trailing slash") << "outside/Fresh/" << "";
    // An exact clash is not refused here; it is left to the file operation, while a clash in
    // another case is refused.
    QTest::newRow("a mod's very name: the file operation asks") << "outside/Mod" << "";
    // A folder of the game folder may be copied in; importMoveRefusal refuses the same folder for
    // a move.
    QTest::newRow("a folder of the game folder") << "game/MODSX" << "";
    QTest::newRow("a mod's name in another case") << "outside/other" << TakenText.arg("Other");
    QTest::newRow("an activated mod's name in another case") << "outside/active" << ActivatedText.arg("active");
    QTest::newRow("a logged mod's name in another case") << "outside/logged" << ActivatedText.arg("logged");
    QTest::newRow("a store's name") << "outside/!BACKUP"
                                    << "\"!BACKUP\" is the name of a folder in which QVORA keeps its own "
                                       "records; choose another name.";
    QTest::newRow("a mod of the mods folder") << "game/MODS/Mod" << "\"%1\" is in the mods folder already.";
    QTest::newRow("the mods folder itself") << "game/MODS/" << "\"%1\" is in the mods folder already.";
    // The link is followed, so a mod reached through "via" is still found inside the mods folder.
    QTest::newRow("a mod reached through a link") << "via/Mod" << "\"%1\" is in the mods folder already.";
    QTest::newRow("the game folder") << "game" << "\"%1\" holds the mods folder itself.";
    // An empty source is the fixture's root, the folder that holds the game folder.
    QTest::newRow("the folder above the game") << "" << "\"%1\" holds the mods folder itself.";
    QTest::newRow("a link") << "outside/Linked"
                            << "\"%1\" is a symbolic link: importing it would bring in the link, not the folder "
                               "it leads to, and a move would take the link away from where you made it. Import "
                               "that folder instead.";
}

void TestModFolders::importRefusal()
{
    QFETCH(QString, source);
    QFETCH(QString, refusal);
    const TModsFixture fx;
    const QString path = fx.root + source;
    // false asks about a copy; only refusals that contain %1 get the path filled in, exactly as it
    // was given.
    QCOMPARE(ImportRefusal(fx.folders, path, false), refusal.contains("%1") ? refusal.arg(path) : refusal);
}

void TestModFolders::importMoveRefusal_data()
{
    QTest::addColumn<QString>("source"); // below the fixture's root
    QTest::addColumn<QString>("refusal"); // %1: the source's full path as given, %2: the game folder
    const QString inGame = "\"%1\" is a folder of the game folder \"%2\": moving it into the mods folder would "
                           "take it away from the game. Copy it instead (hold Ctrl), or move it out of the game "
                           "folder first.";
    QTest::newRow("a fresh folder") << "outside/Fresh" << "";
    // Any folder at any depth of the game folder is refused for a move, even when it is reached
    // through the toGame link.
    QTest::newRow("a folder of the game folder") << "game/MODSX" << inGame;
    QTest::newRow("a folder deep in the game folder") << "game/Data/Textures" << inGame;
    QTest::newRow("a folder of the game reached through a link") << "toGame/Data" << inGame;
    QTest::newRow("the game folder") << "game" << "\"%1\" holds the mods folder itself.";
    QTest::newRow("the folder above the game") << "" << "\"%1\" holds the mods folder itself.";
}

// A move would take the folder away from the game: refused, naming it; a copy is not.
void TestModFolders::importMoveRefusal()
{
    QFETCH(QString, source);
    QFETCH(QString, refusal);
    const TModsFixture fx;
    const QString path = fx.root + source;
    // %2 is the game folder without its trailing "/", filled in together with the path.
    if (refusal.contains("%2"))
        refusal = refusal.arg(path, fx.root + "game");
    else if (refusal.contains("%1"))
        refusal = refusal.arg(path);
    QCOMPARE(ImportRefusal(fx.folders, path, true), refusal);
}

void TestModFolders::liesInModsFolder_data()
{
    QTest::addColumn<QString>("path"); // below the fixture's root
    QTest::addColumn<bool>("lies");
    QTest::newRow("a mod") << "game/MODS/Mod" << true;
    QTest::newRow("the mods folder") << "game/MODS" << true;
    QTest::newRow("through a link") << "via/Mod" << true;
    // A folder whose name only begins like the mods folder's does not lie inside it.
    QTest::newRow("a sibling whose name begins alike") << "game/MODSX" << false;
    // The game folder holds the mods folder but does not lie inside it.
    QTest::newRow("the game folder") << "game/" << false;
    QTest::newRow("outside") << "outside/Fresh" << false;
}

void TestModFolders::liesInModsFolder()
{
    QFETCH(QString, path);
    QFETCH(bool, lies);
    const TModsFixture fx;
    QCOMPARE(LiesInModsFolder(fx.folders, fx.root + path), lies);
}

QTEST_GUILESS_MAIN(TestModFolders)
#include "test_modfolders.moc"
