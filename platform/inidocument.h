#pragma once
// The lines of an INI file in memory, read and edited with the private-profile rules.
// Section and key names are matched without regard to case and with blanks around them
// ignored; the first of duplicated sections or keys is the one read and written. A line with
// "=" is a key line (no comment syntax: ";x=1" is the key ";x"); a line without "=" is kept
// in place but is not a key. Edits change only the lines they touch.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class IniDocument {
public:
    // path only names the file in error messages.
    IniDocument(const QString &path, const QStringList &lines);
    QStringList lines() const;

    bool hasSection(const QString &section) const;
    // The value with blanks around it trimmed and an enclosing pair of " or ' removed, whole
    // (no length limit); nothing when the key is absent.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QStringList keys(const QString &section) const;
    QList<QPair<QString, QString>> entries(const QString &section) const;

    // Replaces the value in place, or adds the key after the last line of its section, or adds
    // the section at the end. A value that would lose blanks at its ends is stored in double
    // quotes so that it reads back unchanged. Raises QvoraError naming the file when a name or
    // the value cannot be stored on one line and read back as the same key.
    void setValue(const QString &section, const QString &key, const QString &value);
    void removeKey(const QString &section, const QString &key);
    // The same lines as removeSection followed by setValue for each pair, in that order.
    void replaceSection(const QString &section, const QList<QPair<QString, QString>> &pairs);
    // Removes the section's header and every line up to the next header.
    void removeSection(const QString &section);

private:
    enum class Kind { Blank, Header, Key, Other };
    struct Line {
        QString text;
        Kind kind = Kind::Blank;
        QString name;  // section name of a header, key name of a key line, trimmed
        QString value; // raw value of a key line, trimmed, quotes kept
    };
    struct Range {
        qsizetype header; // -1 for the keys before the first header (section "")
        qsizetype end;    // one past the section's last line
    };

    static Line parse(const QString &text);
    // The line that stores the pair; raises QvoraError when it cannot be stored.
    QString keyLine(const QString &section, const QString &key, const QString &value) const;
    std::optional<Range> find(const QString &section) const;
    qsizetype findKey(const Range &range, const QString &key) const;

    QString FPath;
    QList<Line> FLines;
};
