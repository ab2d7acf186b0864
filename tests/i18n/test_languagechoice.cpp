// Which language file the program reads: the one beside the executable, else the shipped file
// of the locale's language, else the shipped English one; and what the shipped files say.
#include "i18n/languagechoice.h"
#include "i18n/xl8.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

class TestLanguageChoice : public QObject {
    Q_OBJECT
private slots:
    void languageCode_data();
    void languageCode();
    void chooseFile_data();
    void chooseFile();
    void shippedFiles();
};

// The language code is the text before "_", "." or "@", kept only if it is two or three lower-case
// letters. C, POSIX, empty text, paths, upper case and longer words all fall back to "en".
void TestLanguageChoice::languageCode_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("code");
    QTest::newRow("full name") << "de_DE.UTF-8" << "de";
    QTest::newRow("modifier") << "de_AT@euro" << "de";
    QTest::newRow("language only") << "de" << "de";
    QTest::newRow("three letters") << "fil_PH" << "fil";
    QTest::newRow("C") << "C.UTF-8" << "en";
    QTest::newRow("POSIX") << "POSIX" << "en";
    QTest::newRow("empty") << "" << "en";
    QTest::newRow("a path") << "../x" << "en";
    QTest::newRow("upper case") << "DE_de" << "en";
    // Seven letters is too long, so this falls back to English instead of using the word as a
    // code.
    QTest::newRow("too long") << "deutsch" << "en";
}

void TestLanguageChoice::languageCode()
{
    QFETCH(QString, locale);
    QFETCH(QString, code);
    QCOMPARE(LanguageCode(locale), code);
}

// Each row's files are made under a temporary prefix, and ChooseLanguageFile gets prefix/bin/ as
// the executable's folder. Rows show three choices: QVORA.lng beside the executable wins;
// otherwise the locale's file from share/qvora/lang or from bin/lang is used, falling back to
// en.lng; and an empty result means nothing was found.
void TestLanguageChoice::chooseFile_data()
{
    QTest::addColumn<QStringList>("files"); // relative to <root>/prefix/
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("chosen");
    const QStringList installed = {"share/qvora/lang/en.lng", "share/qvora/lang/de.lng"};
    QTest::newRow("installed, German") << installed << "de_DE.UTF-8" << "share/qvora/lang/de.lng";
    // No French file exists, so the English one is chosen.
    QTest::newRow("installed, French") << installed << "fr_FR.UTF-8" << "share/qvora/lang/en.lng";
    QTest::newRow("beside the executable wins") << installed + QStringList{"bin/QVORA.lng"} << "de_DE"
                                                << "bin/QVORA.lng";
    QTest::newRow("build folder") << QStringList{"bin/lang/en.lng", "bin/lang/de.lng"} << "de" << "bin/lang/de.lng";
    QTest::newRow("nothing shipped") << QStringList{} << "de" << "";
}

void TestLanguageChoice::chooseFile()
{
    QFETCH(QStringList, files);
    QFETCH(QString, locale);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    const QString prefix = dir.path() + "/prefix/";
    // bin is created even when no file goes there, so the executable's folder exists in every row.
    QVERIFY(QDir().mkpath(prefix + "bin"));
    for (const QString &file : files)
        WriteBytes(prefix + file, "[Messages]\n");
    // An empty expected path is compared as a null QString, and any other as a full path under the
    // prefix.
    QCOMPARE(ChooseLanguageFile(prefix + "bin/", locale), chosen.isEmpty() ? QString() : prefix + chosen);
}

// The files copied beside the built executable: English completes the status line, German
// translates it.
void TestLanguageChoice::shippedFiles()
{
    const QString folder = qEnvironmentVariable("QVORA_LANG_DIR");
    const std::shared_ptr<TLanguageFile> english = OpenLanguageFile(folder + "/en.lng");
    const std::shared_ptr<TLanguageFile> german = OpenLanguageFile(folder + "/de.lng");
    // Both files must open before their strings are read.
    QVERIFY(english && german);
    // The placeholders stay as written in the file, in the indexed form that FormatMessage fills.
    QCOMPARE(english->ReadString("Messages", "strModSummary", {}), QString("%0:d mods available (%1:d activated)"));
    QCOMPARE(german->ReadString("Messages", "strModSummary", {}), QString("%0:d Mods verfügbar (%1:d aktiviert)"));
    QCOMPARE(german->ReadString("frmMainForm", "frmMainForm.pumAddToMenu.Caption", {}),
             QString("Dieses Spiel ins Menü aufnehmen"));
}

QTEST_GUILESS_MAIN(TestLanguageChoice)
#include "test_languagechoice.moc"
