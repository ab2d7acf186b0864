#include "engine/modcheck.h"

#include "engine/allfilesiterator.h"
#include "engine/folderindex.h"
#include "engine/installlog.h"
#include "engine/modname.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "base/error.h"
#include "platform/fileops.h"
#include "platform/filestat.h"
#include "platform/paths.h"

#include <QFileInfo>
#include <QHash>

#include <deque>

namespace {

const QString SettingsFileName = QStringLiteral("QVORA.ini");

// Collects the offences; the first one is shown, the rest counted.
class TOffences {
public:
    void Add(const QString &path, const QString &reason)
    {
        if (FCount++ == 0) {
            FFirstPath = path;
            FFirstReason = reason;
        }
    }
    void RaiseIfAny(const QString &modName) const
    {
        if (FCount == 0)
            return;
        QString text = FormatMessage(
            LookupMessage(QStringLiteral("The mod \"%0:s\" cannot be enabled: \"%1:s\": %2:s."),
                          QStringLiteral("strModRefused")),
            {modName, FFirstPath, FFirstReason});
        if (FCount > 1)
            text += u' ' + FormatMessage(LookupMessage(QStringLiteral("%d more entries of the mod have such a problem."),
                                                       QStringLiteral("strModRefusedMore")),
                                         {QString::number(FCount - 1)});
        text += u' ' + LookupMessage(QStringLiteral("Rename or remove them first; nothing has been changed."),
                                     QStringLiteral("strModRefusedHint"));
        throw QvoraError(text);
    }

private:
    int FCount = 0;
    QString FFirstPath;
    QString FFirstReason;
};

// The path with its deepest existing part resolved through every link.
QString RealPath(const QString &path)
{
    QString existing = path;
    QString rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const QString trimmed = existing.endsWith(u'/') ? existing.chopped(1) : existing;
        const qsizetype slash = trimmed.lastIndexOf(u'/');
        if (slash < 0)
            return path;
        rest.prepend(trimmed.mid(slash + 1) + u'/');
        existing = trimmed.left(slash + 1);
    }
    return paths::withTrailingSlash(QFileInfo(existing).canonicalFilePath()) + rest;
}

class TTreeCheck {
public:
    TTreeCheck(const TModFolders &folders, const QString &modName, TOffences &offences)
        : FFolders(folders), FModName(modName), FOffences(offences),
          FModsName(QFileInfo(folders.Mods.chopped(1)).fileName()),
          FRealGame(RealPath(folders.Game)), FRealMods(RealPath(folders.Mods)), FGameFolders(folders.Game)
    {
    }

    void CheckFolder(const QString &modRoot, const QString &folder, const QList<fileops::FolderEntry> &files)
    {
        const QString &below = FBelows.emplace_back(folder.mid(modRoot.size()));
        const QString foldedBelow = below.toCaseFolded();
        const QString relativeFolder = RelativeFolder(modRoot, folder);
        if (IsDocumentationFolder(relativeFolder))
            return;
        if (!below.isEmpty()) {
            const QString name = below.chopped(1).section(u'/', -1);
            if (const QString problem = PortableNameProblem(name); !problem.isEmpty())
                FOffences.Add(below, problem);
            else if (relativeFolder.size() > MaxRelativeFolder)
                FOffences.Add(below, QStringLiteral("its folder path is longer than %1 characters").arg(MaxRelativeFolder));
            else if (below.count(u'/') == 1)
                CheckTopFolder(below.chopped(1));
            CheckLinks(below);
            const qsizetype cut = foldedBelow.lastIndexOf(u'/', foldedBelow.size() - 2) + 1;
            Claim(FClaims[foldedBelow.left(cut)], foldedBelow.sliced(cut).chopped(1), {&below, nullptr, true});
        }
        TClaims &claims = FClaims[foldedBelow];
        claims.reserve(claims.size() + files.size());
        // Folders are checked as folders of the listing (hidden ones are never installed).
        for (const fileops::FolderEntry &entry : files) {
            const TClaim claim{&below, &entry.Name, false};
            const QString gameName = IsRemovalMarker(entry.Name) ? RemovalTarget(entry.Name) : entry.Name;
            if (const QString problem = PortableNameProblem(entry.Name); !problem.isEmpty())
                FOffences.Add(claim.ModPath(), problem);
            else if (entry.IsLink)
                FOffences.Add(claim.ModPath(), QStringLiteral("it is a symbolic link, and links inside a mod are never followed"));
            else if (entry.IsOther)
                FOffences.Add(claim.ModPath(), QStringLiteral("it is neither a regular file nor a folder"));
            else if (const QString backup = BackupFileName(gameName, FModName); !FitsNameLength(backup))
                FOffences.Add(claim.ModPath(), QStringLiteral("the name of its backup \"%1\" would be longer than the %2 "
                                                   "bytes a file name may have")
                                        .arg(backup, QString::number(MaxNameBytes)));
            else if (below.isEmpty())
                CheckTopFile(entry.Name);
            Claim(claims, gameName.toCaseFolded(), claim);
        }
    }

private:
    // One game path is written by one entry of the mod: two that differ only in letter case,
    // or a removal marker beside what it removes, would leave the game in a state that
    // depends on the order of the listing. Folders of one name merge.
    // An entry of the mod, its path made only when an offence names it.
    struct TClaim {
        const QString *Below; // its folder below the mod folder
        const QString *Name;  // null for the folder itself
        bool IsFolder;
        QString ModPath() const { return Name ? *Below + *Name : *Below; }
    };

    // Case-folded name in one folder -> the first entry that writes it.
    using TClaims = QHash<QString, TClaim>;
    void Claim(TClaims &claims, const QString &key, const TClaim &entry)
    {
        const auto claim = claims.constFind(key);
        if (claim == claims.cend())
            claims.insert(key, entry);
        else if (!(entry.IsFolder && claim->IsFolder))
            FOffences.Add(entry.ModPath(), QStringLiteral("it would write the same game path as \"%1\" (letter case "
                                                          "and removal markers aside)")
                                               .arg(claim->ModPath()));
    }

    void CheckTopFolder(const QString &name)
    {
        if (name.compare(FModsName, Qt::CaseInsensitive) == 0)
            FOffences.Add(name + u'/', QStringLiteral("it would install files into the mods folder"));
        else if (name.compare(TModFolders::OriginalsFolderName, Qt::CaseInsensitive) == 0)
            FOffences.Add(name + u'/', QStringLiteral("the backups of its files would lie among the originals "
                                                      "that the backup store keeps in its folder of that name"));
    }

    void CheckTopFile(const QString &name)
    {
        const QString target = IsRemovalMarker(name) ? RemovalTarget(name) : name;
        if (target.compare(SettingsFileName, Qt::CaseInsensitive) == 0)
            FOffences.Add(name, QStringLiteral("it would replace or remove the settings file"));
        else if (IsRemovalMarker(name) && target.compare(FModsName, Qt::CaseInsensitive) == 0)
            FOffences.Add(name, QStringLiteral("it would remove the mods folder"));
    }

    // A folder of the game reached through a link must stay inside the game folder and out of
    // the mods folder, or the mod would write elsewhere.
    void CheckLinks(const QString &below)
    {
        const QString real = RealGameFolder(below).Path;
        if (!paths::isWithin(real, FRealGame))
            FOffences.Add(below, QStringLiteral("the game's folder there is a link leading out of the game folder"));
        else if (paths::isWithin(real, FRealMods))
            FOffences.Add(below, QStringLiteral("the game's folder there is a link into the mods folder"));
    }

    // Where the game's counterpart of a mod folder really is: its name found without regard to
    // case, links resolved. Each folder is resolved once from its parent's answer, and each
    // existing game folder listed once, however many folders of the mod lie below it.
    struct TRealFolder {
        QString Path; // ends in "/"
        bool Exists = false;
    };
    TRealFolder RealGameFolder(const QString &below)
    {
        if (below.isEmpty())
            return {FRealGame, true};
        if (const auto known = FRealFolders.constFind(below); known != FRealFolders.cend())
            return *known;
        const qsizetype cut = below.lastIndexOf(u'/', below.size() - 2) + 1;
        const TRealFolder parent = RealGameFolder(below.left(cut));
        TRealFolder real{parent.Path + below.mid(cut), false};
        // Spelled as the game folder has it (the index looks at the name as spelled first).
        const TListedFolder &listed = FGameFolders.Find(below);
        if (parent.Exists && !listed.Missing) {
            const QString found = parent.Path + listed.Path.section(u'/', -2, -2);
            real.Path = found + u'/';
            switch (filestat::of(found).Type) {
            case filestat::Facts::Folder:
                real.Exists = true;
                break;
            case filestat::Facts::Missing:
            case filestat::Facts::Regular:
                break;
            default: // a link, followed to where it leads, or something unusual
                real.Path = RealPath(real.Path);
                real.Exists = QFileInfo(found).isDir();
                break;
            }
        }
        FRealFolders.insert(below, real);
        return real;
    }

    const TModFolders &FFolders;
    const QString FModName;
    TOffences &FOffences;
    const QString FModsName;
    const QString FRealGame;
    const QString FRealMods;
    std::deque<QString> FBelows;    // each checked folder below the mod folder; claims point here
    QHash<QString, TClaims> FClaims; // case-folded folder below the mod -> what its entries claim
    QHash<QString, TRealFolder> FRealFolders; // mod folder below the mod -> game counterpart
    TFolderIndex FGameFolders;
};

// The mod's own name: the name rule, and no case twin of an activated mod.
void CheckModName(const QString &modName, const QStringList &activated)
{
    if (const QString problem = PortableModNameProblem(modName); !problem.isEmpty())
        throw QvoraError(FormatMessage(
            LookupMessage(QStringLiteral("The mod folder \"%0:s\" cannot be enabled: %1:s. Rename the "
                                         "folder first."),
                          QStringLiteral("strModNameRefused")),
            {modName, problem}));
    for (const QString &active : activated) {
        if (active.compare(modName, Qt::CaseInsensitive) == 0)
            throw QvoraError(FormatMessage(
                LookupMessage(QStringLiteral("The mod \"%0:s\" cannot be enabled: a mod named \"%1:s\" "
                                             "is already active, and the two names differ only in "
                                             "letter case."),
                              QStringLiteral("strModCaseTwin")),
                {modName, active}));
    }
}

} // namespace

TFolderTree CheckModTree(const TModFolders &folders, const QString &modName, const QStringList &activated)
{
    CheckModName(modName, activated);
    TOffences offences;
    TTreeCheck check(folders, modName, offences);
    QString modRoot;
    TFolderTree modTree =
        ReadFolderTree(folders.ModFolder(modName), [&](const QString &folder, const QList<fileops::FolderEntry> &files) {
            if (modRoot.isEmpty())
                modRoot = folder;
            check.CheckFolder(modRoot, folder, files);
        });
    offences.RaiseIfAny(modName);
    return modTree;
}
