#pragma once
// The language file "QVORA.lng": loaded once at start, read by every text shown.
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

struct TLanguageSection {
    QString Name;
    QList<QPair<QString, QString>> Entries; // key, value in file order
};

class TLanguageFile {
public:
    QList<TLanguageSection> Sections; // file order
    // Last occurrence of the section, then last occurrence of the key; def when absent.
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Parses decoded text by the language file's rules.
    static TLanguageFile Parse(const QString &text);
};

// Returns the parsed file, or nullptr when no file exists at the path (or it cannot be read).
std::shared_ptr<TLanguageFile> OpenLanguageFile(const QString &path);

// The program's loaded language file, or nullptr; released when the main window closes.
extern std::shared_ptr<TLanguageFile> LanguageFile;

// Message text by key from section "Messages", "*|*" turned into line breaks; def otherwise.
QString LookupMessage(const QString &def, const QString &key);
