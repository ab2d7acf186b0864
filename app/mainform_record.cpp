#include "app/mainform_record.h"

#include "engine/activationrecord.h"
#include "platform/inidocument.h"
#include "platform/textfile.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace {

// The section of the overwriter lists (engine/activationrecord.cpp writes it).
const QString OverwritersSection = QStringLiteral("DEPENDANCIES");

QString RecordPath(const QString &modsFolder)
{
    return modsFolder + QStringLiteral("QVORA.ini");
}

// A missing record is an empty one, as the engine reads it.
QByteArray RecordBytes(const QString &modsFolder)
{
    const QString path = RecordPath(modsFolder);
    return QFileInfo::exists(path) ? textfile::readBytes(path) : QByteArray();
}

// A key as the record's INI rule matches it: blanks and tabs around it ignored, letter case too.
QString MatchingForm(const QString &key)
{
    qsizetype start = 0;
    qsizetype end = key.size();
    while (start < end && (key.at(start) == u' ' || key.at(start) == u'\t'))
        ++start;
    while (end > start && (key.at(end - 1) == u' ' || key.at(end - 1) == u'\t'))
        --end;
    return key.sliced(start, end - start).toCaseFolded();
}

} // namespace

bool TRecordState::Reread(const QString &modsFolder)
{
    const QByteArray bytes = RecordBytes(modsFolder);
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    if (FRead && digest == FDigest)
        return false;
    const IniDocument doc(RecordPath(modsFolder), textfile::splitLines(textfile::decode(bytes)));
    // A key written twice counts by its first line, as the engine reads it: read backwards,
    // the first line is the last one stored.
    const QList<QPair<QString, QString>> entries = doc.entries(OverwritersSection);
    QHash<QString, bool> overwritten;
    overwritten.reserve(entries.size());
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry)
        overwritten.insert(entry->first.toCaseFolded(), !entry->second.isEmpty());
    FOverwritten = std::move(overwritten);
    FDigest = digest;
    FRead = true;
    return true;
}

bool TRecordState::Overwritten(const QString &modName) const
{
    return FOverwritten.value(MatchingForm(ConvertModKey(modName, QStringLiteral("t"))));
}
