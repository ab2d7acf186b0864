/*
 * Implements IniFile over IniDocument. Every read parses the whole file afresh through document().
 * Every write runs an edit on a fresh document in update, which replaces the file only when the
 * edit changed its lines. Reads cut values with cutToReadLength, and readInt accepts only what
 * isDecimal and toInt pass.
 */
#include "platform/ini.h"

#include "base/error.h"
#include "platform/textfile.h"

#include <QFileInfo>

namespace {

constexpr qsizetype MaxValueLength = 2047;

QString cutToReadLength(const QString &value)
{
    if (value.size() <= MaxValueLength)
        return value;
    // A 3000-character value comes back as its first 2047 characters, or as its first 2046 when
    // the 2047th is a high surrogate.
    qsizetype length = MaxValueLength;
    // Never leave half of a surrogate pair at the end.
    if (value.at(length - 1).isHighSurrogate())
        --length;
    return value.left(length);
}

bool isDecimal(const QString &text)
{
    // "+" or "-" alone and the empty string leave no digits after start, so they are not decimal;
    // "-12" is.
    const qsizetype start = (text.startsWith(u'+') || text.startsWith(u'-')) ? 1 : 0;
    if (start == text.size())
        return false;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    }
    return true;
}

} // namespace

IniFile::IniFile(const QString &path, textfile::Replace how) : FPath(path), FReplace(how) {}

IniDocument IniFile::document() const
{
    // A missing file reads as empty; one that exists but cannot be read is an error.
    if (!QFileInfo::exists(FPath))
        return IniDocument(FPath, {});
    return IniDocument(FPath, textfile::readLines(FPath));
}

void IniFile::update(const std::function<void(IniDocument &)> &edit)
{
    // The edit sees the content as read now, and a throw from it (a rejected name or value) leaves
    // the file untouched.
    IniDocument doc = document();
    const QStringList before = doc.lines();
    edit(doc);
    const QStringList after = doc.lines();
    // Comparing whole line lists means an edit that sets a value already there writes nothing and
    // syncs nothing.
    if (after == before)
        return;
    // Both INI files of a game folder, the activation record and the settings, are commit
    // points: a replacement counts only once it is on the disk.
    const fileops::Status written =
        textfile::replaceContent(FPath, textfile::encodeLines(after), FReplace, fileops::Durability::Synced);
    if (!written)
        throw QvoraError(
            QStringLiteral("Unable to write to %1. %2").arg(QFileInfo(FPath).absoluteFilePath(), written.Reason()));
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const std::optional<QString> value = document().value(section, key);
    // Only values found under a key are cut; def comes back as given, even when it is longer.
    return value ? cutToReadLength(*value) : def;
}

int IniFile::readInt(const QString &section, const QString &key, int def) const
{
    const std::optional<QString> value = document().value(section, key);
    return value ? toInt(*value).value_or(def) : def;
}

std::optional<int> IniFile::toInt(const QString &value)
{
    if (!isDecimal(value))
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    // Digits beyond int's range, such as "99999999999", pass isDecimal but fail here and read as
    // the default.
    if (!ok)
        return std::nullopt;
    return number;
}

QStringList IniFile::readKeys(const QString &section) const
{
    return document().keys(section);
}

QList<QPair<QString, QString>> IniFile::readSection(const QString &section) const
{
    QList<QPair<QString, QString>> pairs = document().entries(section);
    for (QPair<QString, QString> &pair : pairs)
        pair.second = cutToReadLength(pair.second);
    return pairs;
}

bool IniFile::sectionExists(const QString &section) const
{
    return document().hasSection(section);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    update([&](IniDocument &doc) { doc.setValue(section, key, value); });
}

void IniFile::writeInt(const QString &section, const QString &key, int value)
{
    // QString::number writes plain decimal, which toInt reads back.
    writeString(section, key, QString::number(value));
}

void IniFile::eraseSection(const QString &section)
{
    update([&](IniDocument &doc) { doc.removeSection(section); });
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    update([&](IniDocument &doc) { doc.removeKey(section, key); });
}

void IniFile::replaceSection(const QString &section, const QList<QPair<QString, QString>> &pairs)
{
    update([&](IniDocument &doc) { doc.replaceSection(section, pairs); });
}
