/*
 * Builds and manages one desktop entry per game folder in the user's applications folder. The file
 * name comes from a SHA-256 digest of the cleaned folder path, so the same folder written with or
 * without a trailing slash maps to one file. GameMenuEntryText assembles the entry:
 * DesktopExecArgument quotes the program and DesktopEntryString escapes each value. Adding,
 * checking and removing all go through GameMenuEntryPath.
 */
#include "library/menuentry.h"

#include "base/error.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/textfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString WithoutTrailingSlash(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    // "/games/x/" becomes "/games/x"; an empty path, which cleanPath leaves empty, becomes "/".
    return clean.isEmpty() ? QStringLiteral("/") : clean;
}

} // namespace

QString UserApplicationsFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The base directory specification ignores a relative path here.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data) + QStringLiteral("/applications/");
}

QString GameMenuEntryFileName(const QString &gameFolder)
{
    const QByteArray digest = QCryptographicHash::hash(WithoutTrailingSlash(gameFolder).toUtf8(),
                                                       QCryptographicHash::Sha256);
    // 16 hex digits are the first 8 bytes of the digest.
    return QStringLiteral("qvora-game-") + QString::fromLatin1(digest.toHex().left(16)) +
           QStringLiteral(".desktop");
}

QString GameMenuProgram(const QString &runningExe)
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("qvora"));
    // The bare name is used only when the qvora that is found and the running program resolve to
    // the same file.
    if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() == QFileInfo(runningExe).canonicalFilePath())
        return QStringLiteral("qvora");
    return QFileInfo(runningExe).absoluteFilePath();
}

QString DesktopEntryString(const QString &value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case u'\\': result += QLatin1String("\\\\"); break;
        case u'\n': result += QLatin1String("\\n"); break;
        case u'\t': result += QLatin1String("\\t"); break;
        case u'\r': result += QLatin1String("\\r"); break;
        // Only a blank at index 0 needs "\s"; later blanks stay as they are.
        case u' ': result += i == 0 ? QLatin1String("\\s") : QLatin1String(" "); break;
        default: result += c; break;
        }
    }
    return result;
}

QString DesktopExecArgument(const QString &argument)
{
    static const QString Reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is always quoted, so it still stands as one argument.
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || Reserved.contains(c);
    QString result;
    if (quote)
        result += u'"';
    for (const QChar c : argument) {
        // The program /opt/my games/q$ becomes "/opt/my games/q\$" with its quotes, since the
        // blank and "$" are reserved.
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            result += u'\\';
        result += c;
        // A lone "%" would start a field code.
        if (c == u'%')
            result += u'%';
    }
    if (quote)
        result += u'"';
    return result;
}

QByteArray GameMenuEntryText(const QString &gameFolder, const QString &program)
{
    const QString folder = WithoutTrailingSlash(gameFolder);
    // The last part of the cleaned path; for "/" it is empty, leaving the name " (QVORA)", which
    // is written as "\s(QVORA)".
    const QString name = QFileInfo(folder).fileName();
    const QString comment =
        FormatMessage(LookupMessage("The mods of the game in %s", "strMenuEntryComment"), {folder});
    QString text;
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=") + DesktopEntryString(name + QLatin1String(" (QVORA)")) + u'\n';
    text += QLatin1String("Comment=") + DesktopEntryString(comment) + u'\n';
    // String escaping runs after argument quoting, so each backslash doubles again: \$ is written
    // as \\$.
    text += QLatin1String("Exec=") + DesktopEntryString(DesktopExecArgument(program)) + u'\n';
    text += QLatin1String("Path=") + DesktopEntryString(folder) + u'\n';
    text += QLatin1String("Icon=qvora\n");
    text += QLatin1String("Terminal=false\n");
    text += QLatin1String("Categories=Game;\n");
    return text.toUtf8();
}

QString GameMenuEntryPath(const QString &gameFolder)
{
    return UserApplicationsFolder() + GameMenuEntryFileName(gameFolder);
}

bool HasGameMenuEntry(const QString &gameFolder)
{
    return QFileInfo::exists(GameMenuEntryPath(gameFolder));
}

QString AddGameMenuEntry(const QString &gameFolder, const QString &program)
{
    const QString folder = UserApplicationsFolder();
    // mkpath also returns true when the folder already exists.
    if (!QDir().mkpath(folder))
        throw QvoraError(FormatMessage(LookupMessage("Cannot create the folder \"%s\" for the menu entry.",
                                                     "strMenuFolderFailed"),
                                       {folder}));
    const QString path = GameMenuEntryPath(gameFolder);
    textfile::SaveFile file(path);
    file.write(GameMenuEntryText(gameFolder, program));
    file.commit();
    return path;
}

bool RemoveGameMenuEntry(const QString &gameFolder)
{
    const QString path = GameMenuEntryPath(gameFolder);
    QFile file(path);
    // A missing entry is not an error: false tells the caller there was nothing to remove.
    if (!file.exists())
        return false;
    if (!file.remove())
        throw QvoraError(FormatMessage(LookupMessage("Cannot remove the menu entry \"%0:s\". %1:s",
                                                     "strMenuEntryRemoveFailed"),
                                       {path, file.errorString()}));
    return true;
}
