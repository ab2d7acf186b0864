#include "engine/activationrecord.h"

#include "base/error.h"
#include "engine/writerlock.h"
#include "platform/ini.h"
#include "platform/paths.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <optional>

// The held copy of one record (TLockedRecord).
struct THeldRecord {
    std::function<QStringList()> Activated;
    std::function<void()> Lost;
    // The file's content, read at the first use, with the deferred disables' edits of the
    // overwriter lists; "MODS" as written at the start of the run of deferred disables.
    std::optional<IniDocument> Doc;
    // Disables made in Doc only: "MODS" is still to be written from Activated().
    bool Deferred = false;
    // Doc's overwriter lists by case-folded key, the first line of each key (as reading takes),
    // and every text between two neighbouring double quotes of a list, case-folded: each name
    // without a double quote that a list holds in quotes is one of these.
    struct TLists {
        QHash<QString, QString> ByKey;
        QSet<QString> Entries;
    };
    std::optional<TLists> Lists;
};

namespace {

const QString ModsSection = QStringLiteral("MODS");
const QString OverwritersSection = QStringLiteral("DEPENDANCIES");

// Holds belong to the thread that took them: a worker thread reads the file as ever.
thread_local QHash<QString, THeldRecord *> HeldRecords;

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

IniDocument &HeldDoc(THeldRecord &held, const QString &path)
{
    if (!held.Doc)
        held.Doc = IniFile(path).document();
    return *held.Doc;
}

const THeldRecord::TLists &HeldLists(THeldRecord &held, const QString &path)
{
    if (!held.Lists) {
        THeldRecord::TLists lists;
        for (const QPair<QString, QString> &pair : HeldDoc(held, path).entries(OverwritersSection)) {
            const QString key = pair.first.toCaseFolded();
            if (lists.ByKey.contains(key))
                continue;
            lists.ByKey.insert(key, pair.second);
            const QString quoted = inQuotes(pair.second);
            for (qsizetype open = 0, close; (close = quoted.indexOf(u'"', open + 1)) > 0; open = close)
                lists.Entries.insert(quoted.sliced(open + 1, close - open - 1).toCaseFolded());
        }
        held.Lists = std::move(lists);
    }
    return *held.Lists;
}

// True when RemoveFrom would change the record: the mod has a key of its own or stands in a list.
bool InOverwriters(THeldRecord &held, const QString &path, const QString &modName)
{
    const THeldRecord::TLists &lists = HeldLists(held, path);
    if (lists.ByKey.contains(matchingForm(keyOf(modName))))
        return true;
    if (!modName.contains(u'"'))
        return lists.Entries.contains(modName.toCaseFolded());
    const QString entry = inQuotes(modName);
    for (const QString &list : lists.ByKey)
        if (inQuotes(list).contains(entry, Qt::CaseInsensitive))
            return true;
    return false;
}

// After a failed write the file is the truth again: the copy is read afresh.
void DropHeldCopy(THeldRecord &held)
{
    held.Doc.reset();
    held.Lists.reset();
    held.Deferred = false;
}

} // namespace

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

TActivationRecord::TActivationRecord(const QString &modsFolder) : FPath(RecordPath(modsFolder)) {}

IniDocument TActivationRecord::Content() const
{
    THeldRecord *held = HeldRecords.value(FPath);
    if (!held)
        return IniFile(FPath).document();
    IniDocument doc = HeldDoc(*held, FPath);
    if (held->Deferred)
        WriteMods(doc, held->Activated());
    return doc;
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
    QList<QPair<QString, int>> result;
    QSet<QString> seen;
    for (const QPair<QString, QString> &entry : Content().entries(ModsSection)) {
        if (!seen.contains(entry.first.toCaseFolded())) {
            seen.insert(entry.first.toCaseFolded());
            result.append({ConvertModKey(entry.first, QStringLiteral("f")), IniFile::toInt(entry.second).value_or(0)});
        }
    }
    return result;
}

// Overwriter lists are read whole: cutting one at the usual read length and writing it back
// would drop the mods at its end and let an overwritten mod be disabled.
QString TActivationRecord::Overwriters(const QString &modName) const
{
    if (THeldRecord *held = HeldRecords.value(FPath))
        return HeldLists(*held, FPath).ByKey.value(matchingForm(keyOf(modName)));
    return IniFile(FPath).document().value(OverwritersSection, keyOf(modName)).value_or(QString());
}

void TActivationRecord::Write(const std::function<void(IniDocument &)> &edit)
{
    THeldRecord *held = HeldRecords.value(FPath);
    if (!held) {
        IniFile(FPath).update(edit);
        return;
    }
    // Its own replacement of the file first, so that a failing edit finds them written as before.
    WriteDisablesWithoutLog();
    std::optional<IniDocument> written;
    try {
        IniFile(FPath).update([&](IniDocument &doc) {
            edit(doc);
            written = doc;
        });
    } catch (...) {
        DropHeldCopy(*held);
        throw;
    }
    held->Doc = std::move(written);
    held->Lists.reset();
}

void TActivationRecord::WriteDisablesWithoutLog()
{
    THeldRecord *held = HeldRecords.value(FPath);
    if (!held || !held->Deferred)
        return;
    std::optional<IniDocument> written;
    try {
        IniFile(FPath).update([&](IniDocument &doc) {
            doc = *held->Doc;
            WriteMods(doc, held->Activated());
            written = doc;
        });
    } catch (...) {
        DropHeldCopy(*held);
        if (held->Lost)
            held->Lost();
        throw;
    }
    held->Doc = std::move(written);
    held->Deferred = false;
}

bool TActivationRecord::DisableWithoutLog(const QString &modName)
{
    THeldRecord *held = HeldRecords.value(FPath);
    if (!held)
        return false;
    IniDocument &doc = HeldDoc(*held, FPath);
    const bool starting = !held->Deferred;
    const bool listed = InOverwriters(*held, FPath, modName);
    if (!starting && !listed)
        return true;
    // The edits go to a copy that replaces the held one once complete: an edit that raises
    // leaves no trace, as in CommitDisable.
    IniDocument edited = doc;
    if (starting) {
        // A run starts with "MODS" rewritten from the list as it stands: every later rewrite
        // then replaces just that section, so the last one alone decides it. That holds for a
        // record with one "MODS" section, and when every name of the list can be written (later
        // lists are shorter); otherwise each disable is committed as it comes.
        edited.removeSection(ModsSection);
        if (edited.hasSection(ModsSection))
            return false;
        try {
            WriteMods(edited, held->Activated());
        } catch (const QvoraError &) {
            return false; // CommitDisable raises the error where it always did
        }
    }
    if (listed)
        RemoveFrom(edited, modName);
    doc = std::move(edited);
    held->Deferred = true;
    if (listed)
        held->Lists.reset();
    return true;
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

TLockedRecord::TLockedRecord(TWriterLock &lock, const QString &modsFolder, std::function<QStringList()> activated,
                         std::function<void()> lost)
    : FLock(lock), FModsFolder(modsFolder)
{
    FLock.Acquire();
    const QString path = RecordPath(modsFolder);
    if (HeldRecords.contains(path))
        return;
    FHeld = std::make_unique<THeldRecord>();
    FHeld->Activated = std::move(activated);
    FHeld->Lost = std::move(lost);
    HeldRecords.insert(path, FHeld.get());
}

TLockedRecord::~TLockedRecord()
{
    try {
        Release();
    } catch (...) {
        // The error already on its way is the one reported; lost has set the lists right.
    }
    FLock.Release();
}

void TLockedRecord::Release()
{
    if (!FHeld)
        return;
    const auto end = qScopeGuard([this] {
        HeldRecords.remove(RecordPath(FModsFolder));
        FHeld.reset();
    });
    TActivationRecord(FModsFolder).WriteDisablesWithoutLog();
}
