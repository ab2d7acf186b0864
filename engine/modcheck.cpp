#include "engine/modcheck.h"

#include "engine/allfilesiterator.h"
#include "engine/installlog.h"
#include "engine/modname.h"
#include "engine/realfolders.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "base/error.h"
#include "platform/fileops.h"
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

// A name read from the disk holds U+FFFD in place of each byte that is not UTF-8, so the name
// as read opens nothing: such an entry could be neither copied nor logged. A name that truly
// holds U+FFFD is still there under it.
bool IsNotUtf8(const QString &path, const QString &name)
{
    return name.contains(QChar::ReplacementCharacter) && filestat::of(path).Type == filestat::Facts::Missing;
}

QString NotUtf8Reason()
{
    return QStringLiteral("its name is not valid UTF-8 (shown with \uFFFD in place of the bytes that are not), "
                          "so it can be neither installed nor logged");
}

class TTreeCheck {
public:
    TTreeCheck(const TModFolders &folders, const QString &modName, TOffences &offences)
        : FModName(modName), FOffences(offences),
          FModsName(QFileInfo(folders.Mods.chopped(1)).fileName()),
          FRealMods(RealPath(folders.Mods)), FRealFolders(folders.Game)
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
            if (IsNotUtf8(folder.chopped(1), name))
                FOffences.Add(below, NotUtf8Reason());
            else if (const QString problem = PortableNameProblem(name); !problem.isEmpty())
                FOffences.Add(below, problem);
            else if (relativeFolder.size() > MaxRelativeFolder)
                FOffences.Add(below, QStringLiteral("its folder path is longer than %1 characters").arg(MaxRelativeFolder));
            else if (below.count(u'/') == 1)
                CheckTopFolder(below.chopped(1));
            CheckLinks(below);
            const qsizetype cut = foldedBelow.lastIndexOf(u'/', foldedBelow.size() - 2) + 1;
            const QString parent = below.left(below.lastIndexOf(u'/', below.size() - 2) + 1);
            Claim(FClaims[FRealFolders.Find(parent).Key], foldedBelow.sliced(cut).chopped(1), {&below, nullptr, true});
        }
        TClaims &claims = FClaims[FRealFolders.Find(below).Key];
        claims.reserve(claims.size() + files.size());
        // Folders are checked as folders of the listing (hidden ones are never installed).
        for (const fileops::FolderEntry &entry : files) {
            const TClaim claim{&below, &entry.Name, false};
            const QString gameName = IsRemovalMarker(entry.Name) ? RemovalTarget(entry.Name) : entry.Name;
            if (IsNotUtf8(folder + entry.Name, entry.Name))
                FOffences.Add(claim.ModPath(), NotUtf8Reason());
            else if (const QString problem = PortableNameProblem(entry.Name); !problem.isEmpty())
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
    // One game path is written by one entry of the mod: two that differ only in letter case or
    // reach one game folder through a link of the game's, or a removal marker beside what it
    // removes, would leave the game in a state that depends on the order of the listing.
    // Folders of one name merge.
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
            FOffences.Add(entry.ModPath(), QStringLiteral("it would write the same game path as \"%1\" (letter case, "
                                                          "the game's folder links and removal markers aside)")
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
        const QString real = FRealFolders.Find(below).Path;
        if (!paths::isWithin(real, FRealFolders.RealGame()))
            FOffences.Add(below, QStringLiteral("the game's folder there is a link leading out of the game folder"));
        else if (paths::isWithin(real, FRealMods))
            FOffences.Add(below, QStringLiteral("the game's folder there is a link into the mods folder"));
    }

    const QString FModName;
    TOffences &FOffences;
    const QString FModsName;
    const QString FRealMods;
    std::deque<QString> FBelows;    // each checked folder below the mod folder; claims point here
    QHash<QString, TClaims> FClaims; // game folder's key (realfolders.h) -> what the entries claim
    TRealGameFolders FRealFolders; // the game's counterparts of the mod's folders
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
