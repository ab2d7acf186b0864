/*
 * Answers the main window's questions about names in the mods folder, either as a sentence for the
 * user or as a chosen name. NewModNameRefusal judges a name on its own. TModNamesInUse reads the
 * folder's entries, the logs folder's entries and the activation record once, when it is built,
 * and answers Entry, IsActivated and IsFree from that reading; changes made later are not seen.
 * FreeModName and NewModFolderName each build one such reading and try candidate names against it.
 * The refusal functions combine NewModNameRefusal with that reading, and the order of their checks
 * decides which refusal the user sees first.
 */
#include "library/modfolders.h"

#include "base/error.h"
#include "engine/activationrecord.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/collate.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Shared by DeleteRefusal, RenameRefusal and ImportRefusal for any name that counts as activated,
// whether it is the old name or the new one.
QString ActivatedRefusal(const QString &name)
{
    return FormatMessage(LookupMessage("The mod \"%s\" is activated. Deactivate it first: its install "
                                       "log and backups belong to its folder's name.", "strModIsActive"),
                         {name});
}

// entry is the name as the mods folder spells it, so the user sees the clashing entry in its
// actual letter case.
QString TakenRefusal(const QString &entry)
{
    return FormatMessage(LookupMessage("The mods folder already holds \"%s\" (letter case aside); choose "
                                       "another name.", "strModNameTaken"),
                         {entry});
}

// A folder's path with its links resolved, to compare places; one that does not exist keeps
// its absolute, cleaned path.
QString Canonical(const QString &path)
{
    // canonicalFilePath returns empty for a path that does not exist, hence the fallback; two such
    // paths are then compared only as cleaned text.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

} // namespace

QString NewModNameRefusal(const QString &name)
{
    // The first failing check decides the message: an empty name, for example, gets its own
    // sentence here before PortableModNameProblem is asked about it.
    if (name.isEmpty())
        return LookupMessage("The name of a mod cannot be empty.", "strModNameEmpty");
    if (IsStoreFolderName(name))
        return FormatMessage(LookupMessage("\"%s\" is the name of a folder in which QVORA keeps its "
                                           "own records; choose another name.", "strModNameReserved"),
                             {name});
    // Compared without regard to case, so a name that differs from one of these files only in
    // letter case is refused as well.
    for (const char *file : {"QVORA.ini", "QVORA.lock", "QVORA file snapshot.txt"})
        if (collate::equalNoCase(name, file))
            return FormatMessage(LookupMessage("\"%s\" is the name of a file that QVORA keeps in the mods "
                                               "folder; choose another name.", "strModNameReservedFile"),
                                 {name});
    const QString problem = PortableModNameProblem(name);
    if (!problem.isEmpty())
        return FormatMessage(LookupMessage("\"%s\" cannot be the name of a mod: %s.", "strModNameBad"),
                             {name, problem});
    if (name.startsWith(u'.'))
        return FormatMessage(LookupMessage("\"%s\" begins with a dot, which would hide the mod; "
                                           "choose a name without a leading dot.", "strModNameDot"),
                             {name});
    // An empty string means the name is acceptable; callers test isEmpty and have no separate
    // flag.
    return {};
}

// Both folder listings are read here, once; FActivated keeps only the name part of each entry of
// the activation record.
TModNamesInUse::TModNamesInUse(const TModFolders &folders)
    : FFolders(folders), FEntries(folders.Mods), FLogNames(folders.Logs)
{
    for (const QPair<QString, int> &entry : TActivationRecord(folders.Mods).ModsEntries())
        FActivated << entry.first;
}

QString TModNamesInUse::Entry(const QString &name) const
{
    // contains and resolve ignore letter case, so Entry("foo") can return "Foo" when that is how
    // the folder spells it.
    return FEntries.contains(name) ? FEntries.resolve(name) : QString();
}

bool TModNamesInUse::IsActivated(const QString &name) const
{
    // Either test alone makes the mod activated. The first looks for the install log's path for
    // name, with the logs folder's part cut off by mid, among the logs folder's entries. The
    // second looks for a case-insensitive match in the activation record.
    return FLogNames.contains(FFolders.InstallLog(name).mid(FFolders.Logs.size()))
           || std::any_of(FActivated.begin(), FActivated.end(),
                          [&](const QString &active) { return collate::equalNoCase(active, name); });
}

bool TModNamesInUse::IsFree(const QString &name) const
{
    // A name that is still held by an activated mod's record or log is not free, even when no
    // folder of that name is left.
    return NewModNameRefusal(name).isEmpty() && !FEntries.contains(name) && !IsActivated(name);
}

QString FreeModName(const TModFolders &folders, const QString &wanted)
{
    // Tried in turn; a bound keeps a wanted name that no number can make acceptable from
    // searching for ever.
    constexpr int MaxTries = 5000;
    // An empty wanted falls back to a translated default, so the base name can differ with the
    // language.
    const QString base = wanted.isEmpty() ? LookupMessage("Imported mod", "strArchiveDefaultName") : wanted;
    const TModNamesInUse inUse(folders);
    if (inUse.IsFree(base))
        return base;
    for (int n = 2; n <= MaxTries; ++n) {
        // For example, n = 12 gives " (12)", whose 5 UTF-8 bytes are passed to CleanModName so
        // that the cut base plus the suffix stays within a mod name's length.
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        if (const QString name = CleanModName(base, int(suffix.toUtf8().size())) + suffix; inUse.IsFree(name))
            return name;
    }
    // Reached after the bare name and the 4999 numbered forms (2 to 5000) have all failed; the
    // message's %d shows MaxTries.
    throw QvoraError(FormatMessage(LookupMessage("No free name was found for the mod \"%s\" in \"%s\": that "
                                                 "name and its numbered forms up to \" (%d)\" are taken or "
                                                 "cannot be mod names.", "strModNoFreeName"),
                                   {base, folders.Mods, MaxTries}));
}

QString NewModFolderName(const TModFolders &folders, const QString &pattern, QString &problem)
{
    // Cleared first, so an empty result with an empty problem can only mean that a single,
    // number-free name is in use.
    problem.clear();
    const TModNamesInUse inUse(folders);
    QString previous;
    // The loop ends when a free name turns up, when a name is refused, or when a name repeats. For
    // example, a pattern without %d gives the same name for n = 2 as for n = 1, so a taken name
    // makes it return empty at n = 2.
    for (int n = 1;; ++n) {
        const QString name = FormatMessage(pattern, {n});
        if (name == previous)
            return {};
        // A refused name ends the search rather than trying the next n.
        problem = NewModNameRefusal(name);
        if (!problem.isEmpty())
            return {};
        if (inUse.IsFree(name))
            return name;
        previous = name;
    }
}

bool IsActivatedMod(const TModFolders &folders, const QString &modName)
{
    // Builds a fresh reading of the mods folder on each call.
    return TModNamesInUse(folders).IsActivated(modName);
}

QString DeleteRefusal(const TModFolders &folders, const QString &modName)
{
    return IsActivatedMod(folders, modName) ? ActivatedRefusal(modName) : QString();
}

QString RenameRefusal(const TModFolders &folders, const QString &oldName, const QString &newName)
{
    // The name rules come first, so renaming an activated mod to a bad name reports the name's
    // problem.
    if (const QString refusal = NewModNameRefusal(newName); !refusal.isEmpty())
        return refusal;
    const TModNamesInUse inUse(folders);
    if (inUse.IsActivated(oldName))
        return ActivatedRefusal(oldName);
    // A case-insensitive hit on oldName itself is a case-only rename, such as "mod" to "Mod", and
    // passes; any other entry clashes.
    if (const QString entry = inUse.Entry(newName); !entry.isEmpty() && !collate::equalNoCase(entry, oldName))
        return TakenRefusal(entry);
    if (inUse.IsActivated(newName))
        return ActivatedRefusal(newName);
    return {};
}

QString ImportRefusal(const TModFolders &folders, const QString &source, bool move)
{
    // Cleaning drops a trailing slash, so isSymLink tests the link itself and fileName below gives
    // the folder's name rather than an empty string.
    const QString cleaned = QDir::cleanPath(source);
    if (QFileInfo(cleaned).isSymLink())
        return FormatMessage(LookupMessage("\"%s\" is a symbolic link: importing it would bring in the link, "
                                           "not the folder it leads to, and a move would take the link away "
                                           "from where you made it. Import that folder instead.", "strImportLink"),
                             {source});
    // Both paths are made canonical, so a link in either of them cannot hide that the source and
    // the mods folder overlap.
    const QString place = Canonical(source);
    const QString mods = Canonical(folders.Mods);
    if (paths::isWithin(place, mods))
        return FormatMessage(LookupMessage("\"%s\" is in the mods folder already.", "strImportInside"), {source});
    if (paths::isWithin(mods, place))
        return FormatMessage(LookupMessage("\"%s\" holds the mods folder itself.", "strImportHolds"), {source});
    // The imported folder keeps its own name, so that name is checked like a new mod name.
    const QString name = QFileInfo(cleaned).fileName();
    if (const QString refusal = NewModNameRefusal(name); !refusal.isEmpty())
        return refusal;
    const TModNamesInUse inUse(folders);
    if (inUse.IsActivated(name))
        return ActivatedRefusal(name);
    // Unlike RenameRefusal, only an entry in another letter case is refused here; an entry of the
    // exact name is left to the copy, which asks whether to merge or replace.
    if (const QString entry = inUse.Entry(name); !entry.isEmpty() && entry != name)
        return TakenRefusal(entry);
    // Checked last, and only for a move; a copy out of the game folder passes.
    if (move && paths::isWithin(place, Canonical(folders.Game)))
        return FormatMessage(LookupMessage("\"%s\" is a folder of the game folder \"%s\": moving it into the "
                                           "mods folder would take it away from the game. Copy it instead "
                                           "(hold Ctrl), or move it out of the game folder first.",
                                           "strImportGameFolder"),
                             {source, QDir::cleanPath(folders.Game)});
    return {};
}

bool LiesInModsFolder(const TModFolders &folders, const QString &path)
{
    return paths::isWithin(Canonical(path), Canonical(folders.Mods));
}

QString ImportStagingPrefix()
{
    // The copy in the shell file operation builds its temporary folder's template from this
    // prefix, which is how leftovers of an interrupted import are recognised.
    return QStringLiteral(".qvora-import-");
}
