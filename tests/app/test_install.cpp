// cmake --install into a staging folder (DESTDIR): every file in its freedesktop or Debian
// place, the desktop entry, metainfo and manual page passing their validators, and the
// installed program finding its language files.
#include "support/testfiles.h"

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TResult {
    int exitCode = -1;
    QByteArray out, err;
};

TResult Run(const QString &program, const QStringList &args, const QList<QPair<QString, QString>> &env = {},
            const QString &cwd = {})
{
    // Starting from the whole system environment keeps `PATH` and the rest. Each pair is inserted
    // afterwards, so it adds a variable or replaces the inherited one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : env)
        environment.insert(name, value);
    QProcess p;
    p.setProcessEnvironment(environment);
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(program, args);
    // Whenever `waitForFinished` returns false, the result is exit code -1 with "<timeout>" in
    // `out`, and a failed assertion prints that text. This covers the two-minute limit and also a
    // program that never started, such as the empty path `Tool` returns. The process is killed and
    // waited for before the `QProcess` goes out of scope.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {-1, "<timeout>", {}};
    }
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// The validators come from the packages of the Makefile's package list (make deps).
QString Tool(const char *name, const char *package)
{
    // An empty result is not a skip: every caller verifies it is non-empty, so a missing validator
    // fails its test after this warning names the package to install.
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        qWarning("%s is missing: make deps installs %s", name, package);
    return path;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void filesInPlace();
    void desktopEntryValid();
    void metainfoValid();
    void manualPageRenders();
    void installedProgramFindsItsLanguages();

private:
    // This is the staging root. `FUsr` is its "/usr/" with a trailing slash, so relative paths
    // such as "bin/qvora" append directly.
    QTemporaryDir FDest;
    QString FUsr;
};

void TestInstall::initTestCase()
{
    // The cmake named by `QVORA_CMAKE` installs the build in `QVORA_BUILD_DIR` with prefix /usr.
    // `DESTDIR` redirects everything under `FDest`, so nothing touches the real /usr.
    const TResult install = Run(qEnvironmentVariable("QVORA_CMAKE"),
                                {"--install", qEnvironmentVariable("QVORA_BUILD_DIR"), "--prefix", "/usr"},
                                {{"DESTDIR", FDest.path()}});
    QVERIFY2(install.exitCode == 0, (install.out + install.err).constData());
    FUsr = FDest.path() + "/usr/";
}

void TestInstall::filesInPlace()
{
    QStringList files;
    QDirIterator it(FDest.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(FDest.path().size());
    files.sort();
    QStringList expected = {"/usr/bin/qvora",
                            "/usr/share/applications/example.vostrel.qvora.desktop",
                            "/usr/share/doc/qvora/changelog.gz",
                            "/usr/share/doc/qvora/copyright",
                            "/usr/share/icons/hicolor/scalable/apps/qvora.svg",
                            "/usr/share/man/man1/qvora.1.gz",
                            "/usr/share/metainfo/example.vostrel.qvora.metainfo.xml",
                            "/usr/share/qvora/lang/de.lng",
                            "/usr/share/qvora/lang/en.lng"};
    // Seven PNG sizes are added, e.g. 16 gives "/usr/share/icons/hicolor/16x16/apps/qvora.png".
    // Both lists are sorted, so any extra or missing file fails the comparison regardless of
    // order.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        expected << QString("/usr/share/icons/hicolor/%1x%1/apps/qvora.png").arg(size);
    expected.sort();
    QCOMPARE(files, expected);
    QVERIFY(QFileInfo(FUsr + "bin/qvora").isExecutable());
}

void TestInstall::desktopEntryValid()
{
    const QString tool = Tool("desktop-file-validate", "desktop-file-utils");
    QVERIFY(!tool.isEmpty());
    const TResult r = Run(tool, {FUsr + "share/applications/example.vostrel.qvora.desktop"});
    // A pass needs exit code 0 and no output at all, so hints and warnings printed with a zero
    // exit still fail.
    QVERIFY2(r.exitCode == 0 && r.out.isEmpty() && r.err.isEmpty(), (r.out + r.err).constData());
}

void TestInstall::metainfoValid()
{
    const QString tool = Tool("appstreamcli", "appstream");
    QVERIFY(!tool.isEmpty());
    const TResult r = Run(tool, {"validate", "--no-net", "--pedantic", FUsr + "share/metainfo/example.vostrel.qvora.metainfo.xml"});
    // With `--pedantic` even minor issues are reported, and any "E:" or "W:" line fails the test
    // even when the exit code is 0. `--no-net` keeps the check offline.
    QVERIFY2(r.exitCode == 0 && !r.out.contains("E:") && !r.out.contains("W:"), (r.out + r.err).constData());
}

void TestInstall::manualPageRenders()
{
    const QString tool = Tool("man", "man-db");
    QVERIFY(!tool.isEmpty());
    // `-l` reads this file instead of searching the manual path. `MANPAGER` cat prints without a
    // pager, and `MANWIDTH` and `LC_ALL` fix the layout and the language. `--warnings` sends
    // formatter warnings to stderr, which must stay empty.
    const TResult r = Run(tool, {"--warnings", "-l", FUsr + "share/man/man1/qvora.1.gz"},
                          {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"LC_ALL", "C.UTF-8"}});
    QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), r.err.constData());
    QVERIFY2(r.out.contains("qvora - mod manager for one game installation"), r.out.constData());
    QVERIFY(r.out.contains("--version"));
}

void TestInstall::installedProgramFindsItsLanguages()
{
    const TResult version = Run(FUsr + "bin/qvora", {"--version"});
    QCOMPARE(version.exitCode, 0);
    QVERIFY2(version.out.startsWith("qvora 2.6.0"), version.out.constData());
    // Started in the home folder: the refusal in the locale's language, from share/qvora/lang.
    QTemporaryDir home;
    // Each pair is a locale and the refusal text expected in its language. `HOME` and the working
    // folder are a fresh temporary folder, so the program starts outside any game folder. The
    // offscreen platform lets it run without a display.
    for (const auto &[lang, text] : {std::pair{"de_DE.UTF-8", "ist kein Spielordner"},
                                     std::pair{"C.UTF-8", "is not a game folder"}}) {
        const TResult r = Run(FUsr + "bin/qvora", {"/e", "x"},
                              {{"HOME", home.path()}, {"LC_ALL", lang}, {"QT_QPA_PLATFORM", "offscreen"}},
                              home.path());
        QCOMPARE(r.out, QByteArray("-1\n"));
        QVERIFY2(r.err.contains(text), r.err.constData());
    }
}

// No widgets are made here, only processes run, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
