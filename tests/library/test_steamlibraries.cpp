// Steam's library list and game manifests: the KeyValues reader on hostile text, and the
// games found from a small home folder with the native and the Flatpak installation.
#include "library/steamlibraries.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks the KeyValues reader, the library list, single manifests and a full scan of a home
// folder; each parse row shows the tree in a compact form.
class TestSteamLibraries : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void libraryFolders_data();
    void libraryFolders();
    void manifest_data();
    void manifest();
    void gamesOfTheLibraries();
};

void TestSteamLibraries::parse_data()
{
    QTest::addColumn<QString>("text");
    // The entries as "key=value" and "key{...}", or "<malformed>".
    QTest::addColumn<QString>("expected");
    // Expected form: a section as key{children}, a value as key=value;, so nested sections and an
    // empty one render as "a{b=1;c{}}".
    QTest::newRow("nested") << "\"a\" { \"b\" \"1\" \"c\" { } }" << "a{b=1;c{}}";
    QTest::newRow("unquoted and comments") << "// head\nkey value // tail\nk2 \"v 2\"" << "key=value;k2=v 2;";
    // Inside quotes \\, \" and \n are decoded: the value ends with a real quote and a newline.
    QTest::newRow("escapes") << R"("p" "C:\\Games\\\"X\"\n")" << "p=C:\\Games\\\"X\"\n;";
    // The bracketed platform condition after a value is dropped, so b still follows as an ordinary
    // entry.
    QTest::newRow("platform condition skipped") << "\"a\" \"1\" [$WIN32]\n\"b\" \"2\"" << "a=1;b=2;";
    QTest::newRow("empty text") << "" << "";
    QTest::newRow("unterminated quote") << "\"a\" \"b" << "<malformed>";
    QTest::newRow("key without value") << "\"a\" \"1\" \"b\"" << "<malformed>";
    QTest::newRow("section never closed") << "\"a\" { \"b\" \"1\"" << "<malformed>";
    QTest::newRow("stray closing brace") << "\"a\" \"1\" }" << "<malformed>";
    QTest::newRow("brace as key") << "{ \"a\" \"1\" }" << "<malformed>";
    // 70 nested sections are rejected, so the reader has a depth limit at or below 70.
    QTest::newRow("too deep") << QString("a {").repeated(70) + QString("}").repeated(70) << "<malformed>";
    // NUL characters inside the text make it malformed.
    QTest::newRow("zero bytes") << QString(QChar(0)) + "\"" + QChar(0) << "<malformed>";
}

void TestSteamLibraries::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const std::optional<TKeyValues> root = ParseKeyValues(text);
    // Renders the parsed tree into the same compact form as the expected column.
    std::function<QString(const TKeyValues &)> walk = [&](const TKeyValues &s) {
        QString out;
        for (const TKeyValues &c : s.Children)
            out += c.Section ? c.Key + "{" + walk(c) + "}" : c.Key + "=" + c.Value + ";";
        return out;
    };
    // A nullopt from the reader shows as "<malformed>".
    QCOMPARE(root ? walk(*root) : QString("<malformed>"), expected);
}

void TestSteamLibraries::libraryFolders_data()
{
    QTest::addColumn<QString>("vdf");
    QTest::addColumn<QStringList>("folders");
    // Each numbered section holds a path; the doubled and trailing slashes of
    // "/mnt/games//SteamLibrary/" are cleaned to "/mnt/games/SteamLibrary".
    QTest::newRow("current format")
        << "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/.local/share/Steam\"\n"
           "\t\t\"apps\" { \"10\" \"1\" }\n\t}\n\t\"1\" { \"path\" \"/mnt/games//SteamLibrary/\" }\n}\n"
        << QStringList{"/home/u/.local/share/Steam", "/mnt/games/SteamLibrary"};
    // The older layout puts paths directly under numbered keys; the other keys are ignored.
    QTest::newRow("older format")
        << "\"LibraryFolders\" { \"TimeNextStatsReport\" \"1\" \"ContentStatsID\" \"2\" \"1\" \"/mnt/lib\" }"
        << QStringList{"/mnt/lib"};
    // "games" is relative and "" is empty, so neither counts as a library.
    QTest::newRow("relative paths are no libraries")
        << "\"libraryfolders\" { \"0\" { \"path\" \"games\" } \"1\" \"\" }" << QStringList{};
    // A text the reader rejects gives no libraries at all, not the part read before the error.
    QTest::newRow("malformed") << "\"libraryfolders\" { \"0\" { \"path\" \"/x\" }" << QStringList{};
    QTest::newRow("other file") << "\"AppState\" { \"name\" \"x\" }" << QStringList{};
}

void TestSteamLibraries::libraryFolders()
{
    QFETCH(QString, vdf);
    QFETCH(QStringList, folders);
    QCOMPARE(SteamLibraryFolders(vdf), folders);
}

void TestSteamLibraries::manifest_data()
{
    QTest::addColumn<QString>("acf");
    QTest::addColumn<QString>("folder"); // empty: no game
    // The game folder is library + "steamapps/common/" + installdir, with no doubled slash from
    // "/lib/".
    QTest::newRow("game") << "\"AppState\" { \"appid\" \"10\" \"name\" \" Alpha \" \"installdir\" \"Alpha Game\" }"
                          << "/lib/steamapps/common/Alpha Game";
    QTest::newRow("keys in any case") << "\"appstate\" { \"NAME\" \"B\" \"InstallDir\" \"b\" }"
                                      << "/lib/steamapps/common/b";
    // installdir must be a single plain name: ".." and "../../etc" would lead outside
    // steamapps/common, so no game is returned.
    QTest::newRow("leaves the library") << "\"AppState\" { \"name\" \"X\" \"installdir\" \"..\" }" << "";
    QTest::newRow("a path, not a name") << "\"AppState\" { \"name\" \"X\" \"installdir\" \"../../etc\" }" << "";
    QTest::newRow("no name") << "\"AppState\" { \"installdir\" \"x\" }" << "";
    QTest::newRow("no install folder") << "\"AppState\" { \"name\" \"X\" }" << "";
    QTest::newRow("malformed") << "\"AppState\" { \"name\" \"X\" \"installdir\" \"x\"" << "";
}

void TestSteamLibraries::manifest()
{
    QFETCH(QString, acf);
    QFETCH(QString, folder);
    // The library path ends with a slash here to show the join does not double it.
    const std::optional<TSteamGame> game = SteamGameFromManifest(acf, "/lib/");
    QCOMPARE(game ? game->Folder : QString(), folder);
}

// A native installation with two libraries (one on a disk that is not there) and a
// malformed manifest, the link ~/.steam/steam to it, and a Flatpak installation.
void TestSteamLibraries::gamesOfTheLibraries()
{
    QTemporaryDir dir;
    const QString home = dir.path();
    const QString native = home + "/.local/share/Steam";
    const QString second = home + "/disk/SteamLibrary";
    const QString flatpak = home + "/.var/app/com.valvesoftware.Steam/.local/share/Steam";
    // Writes a well-formed manifest and creates the install folder it names, so the game counts as
    // installed.
    auto manifest = [](const QString &library, int id, const QByteArray &name, const QByteArray &installdir) {
        WriteBytes(QString("%1/steamapps/appmanifest_%2.acf").arg(library).arg(id),
                   "\"AppState\"\n{\n\t\"appid\"\t\"" + QByteArray::number(id) + "\"\n\t\"name\"\t\"" + name +
                       "\"\n\t\"installdir\"\t\"" + installdir + "\"\n}\n");
        QVERIFY(QDir().mkpath(library + "/steamapps/common/" + QString::fromUtf8(installdir)));
    };
    // Three libraries: the native one, one on a second disk, and one whose folder is never
    // created.
    WriteBytes(native + "/steamapps/libraryfolders.vdf",
               "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + native.toUtf8() +
                   "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + second.toUtf8() +
                   "\"\n\t}\n\t\"2\"\n\t{\n\t\t\"path\"\t\t\"" + home.toUtf8() +
                   "/unplugged/SteamLibrary\"\n\t}\n}\n");
    manifest(native, 10, "Zeta Quest", "Zeta Quest");
    // This entry is missing from the expected list below, so the scan leaves it out of Games.
    manifest(native, 1493710, "Proton Experimental", "Proton - Experimental");
    // No closing brace: the only manifest expected in Skipped.
    WriteBytes(native + "/steamapps/appmanifest_11.acf", "\"AppState\"\n{\n\t\"name\"\t\"Broken\"\n");
    manifest(second, 20, "alpha", "alpha");
    // Installed no more: the manifest is left, the folder is gone.
    WriteBytes(second + "/steamapps/appmanifest_21.acf", "\"AppState\" { \"name\" \"Gone\" \"installdir\" \"gone\" }");
    manifest(flatpak, 30, "Beta & Sons", "Beta");
    QVERIFY(QDir().mkpath(home + "/.steam"));
    // ~/.steam/steam links to the native installation, so the same library can be reached by two
    // paths.
    QVERIFY(QFile::link(native, home + "/.steam/steam"));

    const TSteamScan scan = FindSteamGames(home);
    QStringList found;
    for (const TSteamGame &game : scan.Games)
        found << game.Name + " | " + game.Folder;
    // Expected in order of name regardless of case ("alpha" before "Beta & Sons"), each game
    // listed once although its library is reachable twice.
    QCOMPARE(found, (QStringList{"alpha | " + second + "/steamapps/common/alpha",
                                 "Beta & Sons | " + flatpak + "/steamapps/common/Beta",
                                 "Zeta Quest | " + home + "/.steam/steam/steamapps/common/Zeta Quest"}));
    QCOMPARE(scan.Skipped.size(), 1);
    // The link is the first place looked at: the library is known by its path.
    QVERIFY2(scan.Skipped.first().contains(home + "/.steam/steam/steamapps/appmanifest_11.acf"),
             qPrintable(scan.Skipped.first()));

    // A home with no installation gives no games and no skipped manifests.
    QTemporaryDir empty;
    const TSteamScan none = FindSteamGames(empty.path());
    QVERIFY(none.Games.isEmpty());
    QVERIFY(none.Skipped.isEmpty());
}

QTEST_GUILESS_MAIN(TestSteamLibraries)
#include "test_steamlibraries.moc"
