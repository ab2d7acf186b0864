#include "app/mainform_record.h"

#include "engine/activationrecord.h"
#include "engine/folders.h"
#include "platform/textfile.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace {

// A missing file reads as an empty one, as the engine reads the record and its commit list.
QByteArray BytesOf(const QString &path)
{
    return QFileInfo::exists(path) ? textfile::readBytes(path) : QByteArray();
}

} // namespace

bool TRecordState::Reread(const QString &modsFolder)
{
    // The record as the engine reads it: the file with the commits of a command under way (or
    // interrupted) applied; both files' content decides whether anything changed.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QByteArray record = BytesOf(TModFolders::ActivationRecordOf(modsFolder));
    hash.addData(QByteArray::number(record.size()));
    hash.addData(record);
    hash.addData(BytesOf(TModFolders::CommitListOf(modsFolder)));
    const QByteArray digest = hash.result();
    if (FRead && digest == FDigest)
        return false;
    FOverwritten = TActivationRecord(modsFolder).OverwrittenByKey();
    FDigest = digest;
    FRead = true;
    return true;
}

bool TRecordState::Overwritten(const QString &modName) const
{
    return FOverwritten.value(OverwriterKey(modName));
}
