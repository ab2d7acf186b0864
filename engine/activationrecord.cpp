#include "engine/activationrecord.h"

#include "platform/ini.h"
#include "platform/paths.h"

#include <QSet>

namespace {

const QString ModsSection = QStringLiteral("MODS");
const QString OverwritersSection = QStringLiteral("DEPENDANCIES");

QString keyOf(const QString &modName)
{
    return ConvertModKey(modName, QStringLiteral("t"));
}

QString inQuotes(const QString &text)
{
    return u'"' + text + u'"';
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

TActivationRecord::TActivationRecord(const QString &modsFolder)
    : FPath(paths::withTrailingSlash(modsFolder) + QStringLiteral("QVORA.ini"))
{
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
    return IniFile(FPath).readInt(ModsSection, keyOf(modName), 0);
}

QList<QPair<QString, int>> TActivationRecord::ModsEntries() const
{
    QList<QPair<QString, int>> result;
    QSet<QString> seen;
    for (const QPair<QString, QString> &entry : IniFile(FPath).document().entries(ModsSection)) {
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
    return IniFile(FPath).document().value(OverwritersSection, keyOf(modName)).value_or(QString());
}

namespace {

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
    for (const QString &key : doc.keys(OverwritersSection)) {
        QString list = inQuotes(doc.value(OverwritersSection, key).value_or(QString()));
        const qsizetype length = list.size();
        if (list.remove(entry, Qt::CaseInsensitive).size() != length)
            doc.setValue(OverwritersSection, key, list);
    }
    doc.removeKey(OverwritersSection, keyOf(modName));
}

} // namespace

void TActivationRecord::RewriteMods(const QStringList &activated)
{
    IniFile(FPath).update([&](IniDocument &doc) { WriteMods(doc, activated); });
}

void TActivationRecord::AddOverwriter(const QString &modName, const QString &laterMod)
{
    IniFile(FPath).update([&](IniDocument &doc) { AddTo(doc, modName, laterMod); });
}

void TActivationRecord::RemoveFromOverwriters(const QString &modName)
{
    // All lists change in one replacement of the file.
    IniFile(FPath).update([&](IniDocument &doc) { RemoveFrom(doc, modName); });
}

void TActivationRecord::CommitEnable(const QStringList &activated, const QString &modName,
                                     const QStringList &conflicting)
{
    IniFile(FPath).update([&](IniDocument &doc) {
        WriteMods(doc, activated);
        for (const QString &mod : conflicting)
            AddTo(doc, mod, modName);
    });
}

void TActivationRecord::CommitDisable(const QStringList &activated, const QString &modName)
{
    IniFile(FPath).update([&](IniDocument &doc) {
        WriteMods(doc, activated);
        RemoveFrom(doc, modName);
    });
}

QString TActivationRecord::ShowList(const QString &readValue)
{
    return inQuotes(readValue).replace(QStringLiteral("\"\""), QStringLiteral("\", \""));
}
