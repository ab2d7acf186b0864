#include "library/modfolders.h"

#include "base/error.h"
#include "engine/activationrecord.h"
#include "engine/folders.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/collate.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int MaxTip = 255;
// A tip needs at most a few hundred characters: reading more of a large file would only
// make the pointer wait.
constexpr qint64 TipReadLimit = 64 * 1024;

QString FirstQvoraFile(const QString &folder)
{
    QList<fileops::FolderEntry> entries;
    if (!fileops::readFolder(folder, entries))
        return {};
    for (const fileops::FolderEntry &entry : entries) {
        if (!entry.IsFolder && !entry.IsOther && !entry.IsLink && entry.Name.endsWith(".qvora", Qt::CaseInsensitive))
            return paths::withTrailingSlash(folder) + entry.Name;
    }
    return {};
}

// The first part of the file as text; false when it cannot be read.
bool ReadBeginning(const QString &path, QString &text)
{
    QFile file(path);
    if (!fileops::openRegularFile(file, false))
        return false;
    QByteArray bytes = file.read(TipReadLimit + 1);
    if (file.error() != QFileDevice::NoError)
        return false;
    if (bytes.size() > TipReadLimit) {
        // Cut at a line end (or at least at a plain ASCII byte) so that a UTF-8 sequence is
        // never split and the text keeps decoding as UTF-8.
        qsizetype cut = bytes.lastIndexOf('\n');
        if (cut < 0)
            for (cut = TipReadLimit - 1; cut > 0 && static_cast<unsigned char>(bytes.at(cut)) >= 0x80; --cut) {}
        bytes.truncate(cut);
    }
    text = textfile::decode(bytes);
    return true;
}

} // namespace

QString ModFolderNameProblem(const QString &name)
{
    if (name.isEmpty())
        return LookupMessage("The name of a mod cannot be empty.", "strModNameEmpty");
    if (IsStoreFolderName(name))
        return FormatMessage(LookupMessage("\"%s\" is the name of a folder in which QVORA keeps its "
                                           "own records; choose another name.", "strModNameReserved"),
                             {name});
    for (const char *file : {"QVORA.ini", "QVORA.lock", "QVORA file snapshot.txt"})
        if (collate::equalNoCase(name, file))
            return FormatMessage(LookupMessage("\"%s\" is the name of a file that QVORA keeps in the mods "
                                               "folder; choose another name.", "strModNameReservedFile"),
                                 {name});
    const QString problem = NewModNameProblem(name);
    if (!problem.isEmpty())
        return FormatMessage(LookupMessage("\"%s\" cannot be the name of a mod: %s.", "strModNameBad"),
                             {name, problem});
    if (name.startsWith(u'.'))
        return FormatMessage(LookupMessage("\"%s\" begins with a dot, which would hide the mod; "
                                           "choose a name without a leading dot.", "strModNameDot"),
                             {name});
    return {};
}

QString NewModFolderName(const QString &modsFolder, const QString &pattern, QString &problem)
{
    problem.clear();
    QString previous;
    for (int n = 1;; ++n) {
        const QString name = FormatMessage(pattern, {n});
        if (name == previous)
            return {};
        problem = ModFolderNameProblem(name);
        if (!problem.isEmpty())
            return {};
        const QFileInfo folder(modsFolder + name);
        if (!folder.exists() && !folder.isSymLink())
            return name;
        previous = name;
    }
}

QString FreeModName(const TModFolders &folders, const QString &wanted)
{
    // Tried in turn; a bound keeps a wanted name that no number can make acceptable from
    // searching for ever.
    constexpr int MaxTries = 5000;
    const QString base = wanted.isEmpty() ? LookupMessage("Imported mod", "strArchiveDefaultName") : wanted;
    const paths::FolderNames taken(folders.Mods);
    const paths::FolderNames logs(folders.Logs);
    QStringList activated;
    for (const QPair<QString, int> &entry : TActivationRecord(folders.Mods).ModsEntries())
        activated << entry.first;
    const auto free = [&](const QString &name) {
        return ModFolderNameProblem(name).isEmpty() && !taken.contains(name)
               && !logs.contains(folders.InstallLog(name).mid(folders.Logs.size()))
               && std::none_of(activated.begin(), activated.end(),
                               [&](const QString &active) { return collate::equalNoCase(active, name); });
    };
    if (free(base))
        return base;
    for (int n = 2; n <= MaxTries; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        if (const QString name = CleanModName(base, int(suffix.toUtf8().size())) + suffix; free(name))
            return name;
    }
    throw QvoraError(FormatMessage(LookupMessage("No free name was found for the mod \"%s\" in \"%s\": that "
                                                 "name and its numbered forms up to \" (%d)\" are taken or "
                                                 "cannot be mod names.", "strModNoFreeName"),
                                   {base, folders.Mods, MaxTries}));
}

QString ImportStagingPrefix()
{
    return QStringLiteral(".qvora-import-");
}

bool IsActivatedMod(const TModFolders &folders, const QString &modName)
{
    for (const QPair<QString, int> &entry : TActivationRecord(folders.Mods).ModsEntries())
        if (collate::equalNoCase(entry.first, modName))
            return true;
    return fileops::fileExists(paths::resolveNoCase(folders.Logs, modName + " install.log"));
}

QString DocumentationFolder(const QString &modFolder)
{
    return paths::withTrailingSlash(paths::resolveNoCase(paths::withTrailingSlash(modFolder), "documentation"));
}

QStringList DocumentationFiles(const QString &modFolder)
{
    QStringList names;
    QList<fileops::FolderEntry> entries;
    if (!fileops::readFolder(DocumentationFolder(modFolder), entries))
        return names;
    for (const fileops::FolderEntry &entry : entries)
        if (!entry.IsFolder)
            names << entry.Name;
    return names;
}

QString WrapText(const QString &text, int maxColumns)
{
    QString out;
    out.reserve(text.size() + text.size() / maxColumns * 2 + 2);
    qsizetype lineStart = 0;  // where the current line begins in text
    qsizetype breakAfter = -1; // the last blank, hyphen or tab of the line outside quotes
    qsizetype copied = 0;     // text before this index is in out
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool quoted = !quote.isNull();
        if (!quoted && (c == u'\r' || c == u'\n')) {
            lineStart = i + 1;
            breakAfter = -1;
            continue;
        }
        if (i - lineStart + 1 > maxColumns && breakAfter >= lineStart) {
            out += QStringView(text).mid(copied, breakAfter + 1 - copied);
            out += QStringLiteral("\r\n");
            copied = lineStart = breakAfter + 1;
            breakAfter = -1;
        }
        if (quoted) {
            if (c == quote)
                quote = QChar();
        } else if (c == u' ' || c == u'-' || c == u'\t') {
            breakAfter = i;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        }
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString ModToolTip(const QString &modFolder)
{
    QString path = FirstQvoraFile(DocumentationFolder(modFolder));
    if (path.isEmpty())
        path = FirstQvoraFile(modFolder);
    QString text;
    // An unreadable file (locked, removed meanwhile, not a regular file) only means no tip:
    // the pointer resting on an item must never raise a message.
    if (path.isEmpty() || !ReadBeginning(path, text))
        return {};
    QString tip;
    for (const QString &line : textfile::splitLines(text)) {
        tip += WrapText(line + QStringLiteral("\r\n"));
        if (tip.size() > MaxTip)
            break;
    }
    tip.chop(2);
    if (tip.size() <= MaxTip)
        return tip;
    const qsizetype blank = tip.lastIndexOf(u' ', MaxTip - 2);
    // Without a blank in reach the text is cut at the 254th character.
    return TrimBlanks(tip.left(blank >= 0 ? blank + 1 : MaxTip - 1)) + QStringLiteral("...");
}
