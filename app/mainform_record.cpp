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

TRecordState TRecordState::Read(const QString &modsFolder)
{
    const QByteArray bytes = RecordBytes(modsFolder);
    TRecordState state;
    state.FRead = true;
    state.FDigest = Digest(bytes);
    const IniDocument doc(RecordPath(modsFolder), textfile::splitLines(textfile::decode(bytes)));
    // A key written twice counts once, by its first line, as the engine's reading takes it.
    QSet<QString> seen;
    for (const QPair<QString, QString> &entry : doc.entries(OverwritersSection)) {
        const QString key = entry.first.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (!entry.second.isEmpty())
            state.FOverwritten.insert(key);
    }
    return state;
}

bool TRecordState::Current(const QString &modsFolder) const
{
    return FRead && Digest(RecordBytes(modsFolder)) == FDigest;
}

bool TRecordState::Overwritten(const QString &modName) const
{
    return FOverwritten.contains(MatchingForm(ConvertModKey(modName, QStringLiteral("t"))));
}

QByteArray TRecordState::Digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}
