#include "engine/activationrecord.h"

#include "base/error.h"
#include "engine/commitcheck.h"
#include "engine/commitlist.h"
#include "engine/folders.h"
#include "engine/writerlock.h"
#include "platform/fileops.h"
#include "platform/ini.h"
#include "platform/paths.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

const QString ModsSection = QStringLiteral("MODS");
const QString OverwritersSection = QStringLiteral("DEPENDANCIES");

QString RecordPath(const QString &modsFolder)
{
    return paths::withTrailingSlash(modsFolder) + QStringLiteral("QVORA.ini");
}

QString keyOf(const QString &modName)
{
    return ConvertModKey(modName, QStringLiteral("t"));
}

QString inQuotes(const QString &text)
{
    return u'"' + text + u'"';
}

// A key as the INI rule matches it: blanks and tabs around it ignored, letter case too.
QString matchingForm(const QString &key)
{
    qsizetype start = 0;
    qsizetype end = key.size();
    while (start < end && (key.at(start) == u' ' || key.at(start) == u'\t'))
        ++start;
    while (end > start && (key.at(end - 1) == u' ' || key.at(end - 1) == u'\t'))
        --end;
    return key.sliced(start, end - start).toCaseFolded();
}

void WriteMods(IniDocument &doc, const QStringList &activated)
{
    QList<QPair<QString, QString>> pairs;
    pairs.reserve(activated.size());
    for (qsizetype i = 0; i < activated.size(); ++i)
        pairs.append({keyOf(activated.at(i)), QString::number(i + 1)});
    doc.replaceSection(ModsSection, pairs);
}

void AddTo(IniDocument &doc, const QString &modName, const QString &laterMod)
{
    QString list = doc.value(OverwritersSection, keyOf(modName)).value_or(QString());
    if (!list.isEmpty())
        list = inQuotes(list);
    doc.setValue(OverwritersSection, keyOf(modName), list + inQuotes(laterMod));
}

void RemoveFrom(IniDocument &doc, const QString &modName)
{
    const QString entry = inQuotes(modName);
    // One reading of the section. Each key line stands for one removal from its key's list, which
    // is read and written through the key's first line; a second pass only finds something left
    // when the first one changed the list, so a list that loses nothing is read once.
    QHash<QString, int> lineCount;
    QList<QPair<QString, QString>> firstLines;
    for (const QPair<QString, QString> &pair : doc.entries(OverwritersSection))
        if (lineCount[pair.first.toCaseFolded()]++ == 0)
            firstLines.append(pair);
    for (const QPair<QString, QString> &pair : firstLines) {
        const int passes = lineCount.value(pair.first.toCaseFolded());
        for (int pass = 0; pass < passes; ++pass) {
            QString list =
                inQuotes(pass == 0 ? pair.second : doc.value(OverwritersSection, pair.first).value_or(QString()));
            const qsizetype length = list.size();
            if (list.remove(entry, Qt::CaseInsensitive).size() == length)
                break;
            doc.setValue(OverwritersSection, pair.first, list);
        }
    }
    doc.removeKey(OverwritersSection, keyOf(modName));
}

// Every "MODS" key of an activated mod as (mod name, value) in file order; a key written twice
// is one key, placed and valued by its first line. A key whose value reads 0 names a mod that
// is not activated: it is left out.
QList<QPair<QString, int>> EntriesOf(const IniDocument &doc)
{
    QList<QPair<QString, int>> result;
    QSet<QString> seen;
    for (const QPair<QString, QString> &entry : doc.entries(ModsSection)) {
        if (!seen.contains(entry.first.toCaseFolded())) {
            seen.insert(entry.first.toCaseFolded());
            if (const int value = IniFile::toInt(entry.second).value_or(0); value != 0)
                result.append({ConvertModKey(entry.first, QStringLiteral("f")), value});
        }
    }
    return result;
}

// The names of an overwriter list as read: the texts between neighbouring double quotes of the
// list in its quotes. Each name without a double quote that the list holds in quotes is one.
QStringList ListNames(const QString &list)
{
    const QStringList pieces = inQuotes(list).split(u'"');
    QStringList names;
    for (qsizetype i = 1; i < pieces.size(); i += 2)
        names.append(pieces.at(i));
    return names;
}

// What the commits leave, folded into the record: every mod they name leaves the activated list
// and every overwriter list and loses its own key; each one they leave activated joins the end
// of the activated list in the order of its last enable, and the lists of the mods that enable
// overwrote. One pass over the record and the commits, and the same record whether it held the
// commits already or not (TCommitEffect).
TFoldedRecord ApplyCommits(IniDocument &doc, const TCommitEffect &effect)
{
    TFoldedRecord folded;
    QSet<QString> keptActivated;
    for (const QPair<QString, int> &entry : EntriesOf(doc)) {
        if (!effect.Find(entry.first)) {
            folded.Activated.append(entry.first);
            keptActivated.insert(entry.first.toCaseFolded());
        }
    }
    // The lists that grow, by key as matched: the key to write when the list is new, and the
    // later mods in the order of their enables.
    QHash<QString, qsizetype> grownAt;
    QList<QPair<QString, QString>> grown;
    QHash<QString, QString> ownKeys; // key as matched -> the mod the commits name
    for (const TCommitOutcome &mod : effect.Mods()) {
        ownKeys.insert(OverwriterKey(mod.ModName), mod.ModName);
        if (!mod.Enabled)
            continue;
        folded.Activated.append(mod.ModName);
        for (const QString &earlier : mod.Overwritten) {
            const QString key = OverwriterKey(earlier);
            auto at = grownAt.constFind(key);
            if (at == grownAt.cend()) {
                at = grownAt.insert(key, grown.size());
                grown.append({keyOf(earlier), QString()});
            }
            grown[*at].second += inQuotes(mod.ModName);
        }
    }
    // The section is written anew only when a list changes; a key's second line, which no
    // reading takes, goes then.
    QList<QPair<QString, QString>> pairs;
    QSet<QString> seen;
    bool changed = false;
    for (const QPair<QString, QString> &pair : doc.entries(OverwritersSection)) {
        const QString key = matchingForm(pair.first);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const QString before = pair.second.isEmpty() ? QString() : inQuotes(pair.second);
        QString list;
        if (const auto own = ownKeys.constFind(key); own != ownKeys.cend()) {
            for (const QString &later : ListNames(pair.second))
                if (keptActivated.contains(later.toCaseFolded()))
                    folded.StillOverwritten.append({*own, later});
        } else {
            bool lost = false;
            for (const QString &name : ListNames(pair.second)) {
                if (effect.Find(name))
                    lost = true;
                else
                    list += inQuotes(name);
            }
            // Written anew only when it loses a name: a list edited by hand stays as it reads.
            if (!lost)
                list = before;
        }
        if (const auto at = grownAt.constFind(key); at != grownAt.cend()) {
            list += grown.at(*at).second;
            grown[*at].first.clear();
        } else if (ownKeys.contains(key)) {
            changed = true;
            continue;
        }
        changed = changed || list != before;
        pairs.append({pair.first, list});
    }
    for (const QPair<QString, QString> &list : grown) {
        if (!list.first.isEmpty()) {
            pairs.append(list);
            changed = true;
        }
    }
    if (changed)
        doc.replaceSection(OverwritersSection, pairs);
    WriteMods(doc, folded.Activated);
    return folded;
}

// The overwriter lists by case-folded key, the first line of each key (as reading takes), and
// every text between two neighbouring double quotes of a list, case-folded: each name without
// a double quote that a list holds in quotes is one of these.
struct TListIndex {
    QHash<QString, QString> ByKey;
    QSet<QString> Entries;

    explicit TListIndex(const IniDocument &doc)
    {
        for (const QPair<QString, QString> &pair : doc.entries(OverwritersSection)) {
            const QString key = pair.first.toCaseFolded();
            if (ByKey.contains(key))
                continue;
            ByKey.insert(key, pair.second);
            const QString quoted = inQuotes(pair.second);
            for (qsizetype open = 0, close; (close = quoted.indexOf(u'"', open + 1)) > 0; open = close)
                Entries.insert(quoted.sliced(open + 1, close - open - 1).toCaseFolded());
        }
    }

    // True when RemoveFrom would change the record: the mod has a key of its own or stands in a list.
    bool Names(const QString &modName) const
    {
        if (ByKey.contains(matchingForm(keyOf(modName))))
            return true;
        if (!modName.contains(u'"'))
            return Entries.contains(modName.toCaseFolded());
        const QString entry = inQuotes(modName);
        for (const QString &list : ByKey)
            if (inQuotes(list).contains(entry, Qt::CaseInsensitive))
                return true;
        return false;
    }
};

} // namespace

QHash<QString, bool> OverwrittenByKey(const IniDocument &doc)
{
    const QList<QPair<QString, QString>> entries = doc.entries(OverwritersSection);
    QHash<QString, bool> overwritten;
    overwritten.reserve(entries.size());
    // Read backwards, the first line of a key is the last one stored.
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry)
        overwritten.insert(entry->first.toCaseFolded(), !entry->second.isEmpty());
    return overwritten;
}

QString OverwriterKey(const QString &modName)
{
    return matchingForm(keyOf(modName));
}

QString ConvertModKey(const QString &text, const QString &direction)
{
    QString result = text;
    if (direction == u"t") {
        result.replace(u'=', u':');
        if (result.startsWith(u'['))
            result[0] = u'<';
    } else if (direction == u"f") {
        result.replace(u':', u'=');
        if (result.startsWith(u'<'))
            result[0] = u'[';
    }
    return result;
}

TActivationRecord::TActivationRecord(const QString &modsFolder)
    : FModsFolder(modsFolder), FPath(RecordPath(modsFolder))
{
}

QHash<QString, bool> TActivationRecord::OverwrittenByKey() const
{
    return ::OverwrittenByKey(Content());
}

IniDocument TActivationRecord::Content() const
{
    IniDocument doc = IniFile(FPath).document();
    try {
        const QList<TCommit> commits = ReadCommitList(FModsFolder);
        if (!commits.isEmpty())
            ApplyCommits(doc, TCommitEffect(commits));
    } catch (const QvoraError &) {
        // Unreadable: the start-up repair reports it and nothing is folded in.
    }
    return doc;
}

bool TActivationRecord::FoldCommitList(const TModFolders &folders, const QString &underway)
{
    const QString listPath = folders.CommitList();
    if (!fileops::entryExists(listPath))
        return false;
    const QList<TCommit> commits = ReadCommitList(FModsFolder);
    if (!commits.isEmpty()) {
        const TCommitEffect effect(commits);
        // A check that fails raises before anything is written.
        IniFile(FPath).update(
            [&](IniDocument &doc) { CheckCommitFold(folders, listPath, effect, ApplyCommits(doc, effect), underway); });
    }
    if (const fileops::Status deleted = fileops::deleteFile(listPath); !deleted)
        throw QvoraError(QStringLiteral("Cannot delete file \"%1\". %2").arg(listPath, deleted.Reason()));
    return !commits.isEmpty();
}

QStringList TActivationRecord::ActivatedInOrder() const
{
    QStringList names;
    for (const QPair<QString, int> &entry : ModsEntries())
        names.append(entry.first);
    return names;
}

int TActivationRecord::ModsValue(const QString &modName) const
{
    const std::optional<QString> value = Content().value(ModsSection, keyOf(modName));
    return value ? IniFile::toInt(*value).value_or(0) : 0;
}

QList<QPair<QString, int>> TActivationRecord::ModsEntries() const
{
    return EntriesOf(Content());
}

// Overwriter lists are read whole: cutting one at the usual read length and writing it back
// would drop the mods at its end and let an overwritten mod be disabled.
QString TActivationRecord::Overwriters(const QString &modName) const
{
    return Content().value(OverwritersSection, keyOf(modName)).value_or(QString());
}

void TActivationRecord::Write(const std::function<void(IniDocument &)> &edit)
{
    IniFile(FPath).update(edit);
}

void TActivationRecord::RewriteMods(const QStringList &activated)
{
    Write([&](IniDocument &doc) { WriteMods(doc, activated); });
}

void TActivationRecord::AddOverwriter(const QString &modName, const QString &laterMod)
{
    Write([&](IniDocument &doc) { AddTo(doc, modName, laterMod); });
}

void TActivationRecord::RemoveFromOverwriters(const QString &modName)
{
    // All lists change in one replacement of the file.
    Write([&](IniDocument &doc) { RemoveFrom(doc, modName); });
}

void TActivationRecord::CommitEnable(const QStringList &activated, const QString &modName,
                                     const QStringList &conflicting)
{
    Write([&](IniDocument &doc) {
        WriteMods(doc, activated);
        for (const QString &mod : conflicting)
            AddTo(doc, mod, modName);
    });
}

void TActivationRecord::CommitDisable(const QStringList &activated, const QString &modName)
{
    Write([&](IniDocument &doc) {
        WriteMods(doc, activated);
        RemoveFrom(doc, modName);
    });
}

QString TActivationRecord::ShowList(const QString &readValue)
{
    return inQuotes(readValue).replace(QStringLiteral("\"\""), QStringLiteral("\", \""));
}

struct TLockedRecord::Impl {
    TWriterLock &Lock;
    QString ModsFolder;
    QString Path;
    TCommitListWriter Commits;
    // The record as read, with the overwriter lists of the commits so far; "MODS" as read.
    std::optional<IniDocument> Doc;
    std::optional<TListIndex> Lists;
    // The activated list: "MODS" as read, then changed in place by each commit, so that a
    // commit costs no copy of it.
    std::optional<QStringList> List;
    bool ListChanged = false; // "MODS" is to be written from List
    // Whether the copy can stand for the record: decided at the first commit.
    std::optional<bool> Holdable;

    Impl(TWriterLock &lock, const QString &modsFolder)
        : Lock(lock), ModsFolder(modsFolder), Path(RecordPath(modsFolder)),
          Commits(TModFolders::CommitListOf(modsFolder))
    {
    }

    IniDocument &Copy()
    {
        if (!Doc)
            Doc = TActivationRecord(ModsFolder).Content();
        return *Doc;
    }

    QStringList &Activated()
    {
        if (!List) {
            List.emplace();
            for (const QPair<QString, int> &entry : EntriesOf(Copy()))
                List->append(entry.first);
        }
        return *List;
    }

    const TListIndex &Index()
    {
        if (!Lists)
            Lists.emplace(Copy());
        return *Lists;
    }

    // True when "MODS" can later be written whole from the list with added (when given) at its
    // end: the record has one "MODS" section and every name can be a key.
    bool CanHold(const QString &added = {})
    {
        if (!Holdable) {
            IniDocument scratch = Copy();
            scratch.removeSection(ModsSection);
            Holdable = !scratch.hasSection(ModsSection) && Writable(Activated());
        }
        return *Holdable && (added.isEmpty() || Writable({added}));
    }

    bool Writable(const QStringList &names) const
    {
        IniDocument scratch(Path, {});
        try {
            WriteMods(scratch, names);
        } catch (const QvoraError &) {
            return false;
        }
        return true;
    }

    // A change the copy cannot stand for: what is held is written first, then the change
    // itself, straight to the file, raising what it always raised.
    void WriteThrough(const std::function<void(TActivationRecord &)> &commit)
    {
        Flush();
        TActivationRecord record(ModsFolder);
        commit(record);
        Doc.reset();
        Lists.reset();
    }

    void Flush()
    {
        if (!ListChanged && Commits.Empty())
            return;
        std::optional<IniDocument> written;
        IniFile(Path).update([&](IniDocument &doc) {
            doc = Copy();
            if (ListChanged)
                WriteMods(doc, Activated());
            written = doc;
        });
        Commits.Remove();
        if (written)
            Doc = std::move(written);
        ListChanged = false;
    }
};

TLockedRecord::TLockedRecord(TWriterLock &lock, const QString &modsFolder)
    : d(std::make_unique<Impl>(lock, modsFolder))
{
    d->Lock.Acquire();
}

TLockedRecord::~TLockedRecord()
{
    try {
        d->Flush();
    } catch (const QvoraError &) {
        // The error already on its way is the one reported; the commit list keeps every commit.
    }
    d->Lock.Release();
}

QList<QPair<QString, int>> TLockedRecord::ModsEntries()
{
    if (!d->ListChanged)
        return EntriesOf(d->Copy());
    QList<QPair<QString, int>> entries;
    for (qsizetype i = 0; i < d->Activated().size(); ++i)
        entries.append({d->Activated().at(i), int(i + 1)});
    return entries;
}

QString TLockedRecord::Overwriters(const QString &modName)
{
    return d->Index().ByKey.value(matchingForm(keyOf(modName)));
}

const QStringList &TLockedRecord::Activated()
{
    return d->Activated();
}

void TLockedRecord::CommitEnable(const QString &modName, const QStringList &conflicting)
{
    QStringList &list = d->Activated();
    if (!d->CanHold(modName)) {
        d->WriteThrough([&](TActivationRecord &record) {
            record.CommitEnable(QStringList(list) << modName, modName, conflicting);
        });
        list.append(modName);
        return;
    }
    // The edits go to a copy that replaces the held one once the commit is written.
    std::optional<IniDocument> edited;
    if (!conflicting.isEmpty()) {
        edited = d->Copy();
        for (const QString &mod : conflicting)
            AddTo(*edited, mod, modName);
    }
    d->Commits.Add({true, modName, conflicting});
    if (edited) {
        d->Doc = std::move(edited);
        d->Lists.reset();
    }
    list.append(modName);
    d->ListChanged = true;
}

void TLockedRecord::CommitDisable(qsizetype at)
{
    QStringList &list = d->Activated();
    const QString modName = list.at(at);
    if (!d->CanHold()) {
        d->WriteThrough([&](TActivationRecord &record) {
            QStringList remaining = list;
            remaining.removeAt(at);
            record.CommitDisable(remaining, modName);
        });
        list.removeAt(at);
        return;
    }
    std::optional<IniDocument> edited;
    if (d->Index().Names(modName)) {
        edited = d->Copy();
        RemoveFrom(*edited, modName);
    }
    d->Commits.Add({false, modName, {}});
    if (edited) {
        d->Doc = std::move(edited);
        d->Lists.reset();
    }
    list.removeAt(at);
    d->ListChanged = true;
}

bool TLockedRecord::Pending() const
{
    return d->ListChanged || !d->Commits.Empty();
}

void TLockedRecord::Write()
{
    d->Flush();
}
