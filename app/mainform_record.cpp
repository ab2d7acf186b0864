#include "app/mainform_record.h"

#include "engine/activationrecord.h"
#include "platform/inidocument.h"
#include "platform/textfile.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace {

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

} // namespace

bool TRecordState::Reread(const QString &modsFolder)
{
    const QByteArray bytes = RecordBytes(modsFolder);
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    if (FRead && digest == FDigest)
        return false;
    FOverwritten = OverwrittenByKey(IniDocument(RecordPath(modsFolder), textfile::splitLines(textfile::decode(bytes))));
    FDigest = digest;
    FRead = true;
    return true;
}

bool TRecordState::Overwritten(const QString &modName) const
{
    return FOverwritten.value(OverwriterKey(modName));
}
