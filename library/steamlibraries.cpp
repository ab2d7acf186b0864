/*
 * Turns Steam's KeyValues text into library folders and installed games. A bounded reader turns
 * the text into a tree, or fails as a whole. FindSteamGames first gathers libraries: each existing
 * root, plus the folders its libraryfolders.vdf files name, each library counted once by canonical
 * path. It then reads every library's appmanifest files through ReadSmallText and
 * SteamGameFromManifest. It drops Steam tools, missing folders and repeats, and sorts the rest. A
 * file that cannot be read or parsed becomes one sentence in Skipped and never stops the scan.
 */
#include "library/steamlibraries.h"

#include "i18n/format.h"
#include "i18n/xl8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// Steam's files are a few kilobytes; anything much larger is not one of them.
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
// Passing either bound fails the whole parse rather than cutting it short. The depth bound also
// limits how deep ReadEntries recurses.
constexpr int MaxDepth = 64;
constexpr int MaxEntries = 100000;
// A library holds at most this many manifests worth reading.
constexpr int MaxManifests = 20000;

// Makes a single forward pass: FPos only grows, and FEntries counts keys at every depth together.
// It keeps a reference to the text, so the text must outlive the reader.
class TKeyValuesReader {
public:
    explicit TKeyValuesReader(const QString &text) : FText(text) {}

    std::optional<TKeyValues> Read()
    {
        TKeyValues root;
        root.Section = true;
        // Succeeds only when the top level reaches the end of the text. A stray "}" at depth 0
        // makes ReadEntries return false.
        if (!ReadEntries(root, 0) || FPos < FText.size())
            return std::nullopt;
        return root;
    }

private:
    enum class Token { End, Text, Open, Close, Bad };

    // A "//" comment runs up to the newline, which the next turn skips as a blank. A single "/" is
    // not a comment and starts a bare text.
    void SkipBlanksAndComments()
    {
        while (FPos < FText.size()) {
            const QChar c = FText.at(FPos);
            if (c.isSpace()) {
                ++FPos;
            } else if (c == u'/' && FPos + 1 < FText.size() && FText.at(FPos + 1) == u'/') {
                while (FPos < FText.size() && FText.at(FPos) != u'\n')
                    ++FPos;
            } else {
                return;
            }
        }
    }

    // Outside quotes, text runs until a blank, a brace or a quote, so a"b" reads as two texts. A
    // backslash at the very end inside a quote is kept, and the quote then ends as Bad.
    Token Next(QString &text)
    {
        SkipBlanksAndComments();
        if (FPos >= FText.size())
            return Token::End;
        const QChar c = FText.at(FPos);
        if (c == u'{') {
            ++FPos;
            return Token::Open;
        }
        if (c == u'}') {
            ++FPos;
            return Token::Close;
        }
        text.clear();
        if (c == u'"') {
            ++FPos;
            while (FPos < FText.size()) {
                const QChar d = FText.at(FPos++);
                if (d == u'"')
                    return Token::Text;
                if (d == u'\\' && FPos < FText.size()) {
                    const QChar e = FText.at(FPos++);
                    // Only these four escapes are decoded. Any other pair is kept whole, so
                    // "C:\Games" comes back exactly as written.
                    switch (e.unicode()) {
                    case u'n': text += u'\n'; break;
                    case u't': text += u'\t'; break;
                    case u'\\': text += u'\\'; break;
                    case u'"': text += u'"'; break;
                    default: text += u'\\'; text += e; break;
                    }
                    continue;
                }
                text += d;
            }
            return Token::Bad; // the quote never ends
        }
        while (FPos < FText.size()) {
            const QChar d = FText.at(FPos);
            if (d.isSpace() || d == u'{' || d == u'}' || d == u'"')
                break;
            text += d;
            ++FPos;
        }
        return Token::Text;
    }

    // A platform condition ("[$WIN32]") may follow a value or a section's key: it is skipped.
    void SkipCondition()
    {
        SkipBlanksAndComments();
        if (FPos < FText.size() && FText.at(FPos) == u'[') {
            // A condition without a closing "]" swallows the rest of the text. The parse then ends
            // at End, which fails for a key still waiting for its value.
            const qsizetype end = FText.indexOf(u']', FPos);
            FPos = end < 0 ? FText.size() : end + 1;
        }
    }

    // End is valid only at depth 0 and "}" only inside a section, so the braces must balance.
    // Example: "a" { "b" "1" } gives section a with one child b="1". Duplicate keys are all kept
    // in order, and Find returns the first.
    bool ReadEntries(TKeyValues &section, int depth)
    {
        if (depth > MaxDepth)
            return false;
        for (;;) {
            QString key;
            const Token token = Next(key);
            if (token == Token::End)
                return depth == 0;
            if (token == Token::Close)
                return depth > 0;
            // The 100,001st key in the whole text fails the parse.
            if (token != Token::Text || ++FEntries > MaxEntries)
                return false;
            SkipCondition();
            TKeyValues entry;
            entry.Key = key;
            const Token value = Next(entry.Value);
            if (value == Token::Open) {
                entry.Value.clear();
                entry.Section = true;
                if (!ReadEntries(entry, depth + 1))
                    return false;
            } else if (value == Token::Text) {
                SkipCondition();
            } else {
                return false;
            }
            section.Children.append(std::move(entry));
        }
    }

    const QString &FText;
    qsizetype FPos = 0;
    int FEntries = 0;
};

// A file's text, or nothing (with the reason in problem) when it cannot be read or is far
// larger than Steam's files are.
std::optional<QString> ReadSmallText(const QString &path, QString &problem)
{
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile()) {
        problem = FormatMessage(LookupMessage("\"%s\" is not a file.", "strSteamNotFile"), {path});
        return std::nullopt;
    }
    // The size is checked before opening. The read below is capped too, in case the file grows
    // between the check and the read.
    if (info.size() > MaxFileSize) {
        problem = FormatMessage(LookupMessage("\"%s\" is larger than %d bytes.", "strSteamTooLarge"),
                                {path, int(MaxFileSize)});
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        problem = FormatMessage(LookupMessage("Cannot read \"%0:s\". %1:s", "strSteamUnreadable"),
                                {path, file.errorString()});
        return std::nullopt;
    }
    // Bytes that are not valid UTF-8 are converted with replacement characters rather than
    // rejected.
    return QString::fromUtf8(file.read(MaxFileSize));
}

bool IsSteamTool(const QString &name)
{
    return name.startsWith(QLatin1String("Proton ")) || name == QLatin1String("Proton Experimental") ||
           name.startsWith(QLatin1String("Steam Linux Runtime")) ||
           name == QLatin1String("Steamworks Common Redistributables");
}

// Keeps a manifest from reaching outside its library: "..", "a/b", "a\b" and names holding NUL are
// all refused.
bool IsPlainFolderName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

} // namespace

const TKeyValues *TKeyValues::Find(const QString &key) const
{
    for (const TKeyValues &child : Children) {
        if (child.Key.compare(key, Qt::CaseInsensitive) == 0)
            return &child;
    }
    return nullptr;
}

std::optional<TKeyValues> ParseKeyValues(const QString &text)
{
    return TKeyValuesReader(text).Read();
}

// Only keys that parse as unsigned numbers ("0", "1") count; other keys are passed over. Empty and
// relative paths are dropped. cleanPath turns "/mnt/games//SteamLibrary/" into
// "/mnt/games/SteamLibrary".
QStringList SteamLibraryFolders(const QString &vdfText)
{
    const std::optional<TKeyValues> root = ParseKeyValues(vdfText);
    if (!root)
        return {};
    const TKeyValues *folders = root->Find(QStringLiteral("libraryfolders"));
    if (!folders || !folders->Section)
        return {};
    QStringList result;
    for (const TKeyValues &entry : folders->Children) {
        bool numbered = false;
        (void)entry.Key.toUInt(&numbered);
        if (!numbered)
            continue;
        QString path;
        if (entry.Section) {
            if (const TKeyValues *p = entry.Find(QStringLiteral("path")); p && !p->Section)
                path = p->Value;
        } else {
            path = entry.Value;
        }
        if (!path.isEmpty() && QDir::isAbsolutePath(path))
            result.append(QDir::cleanPath(path));
    }
    return result;
}

std::optional<TSteamGame> SteamGameFromManifest(const QString &acfText, const QString &library)
{
    const std::optional<TKeyValues> root = ParseKeyValues(acfText);
    if (!root)
        return std::nullopt;
    const TKeyValues *state = root->Find(QStringLiteral("AppState"));
    if (!state || !state->Section)
        return std::nullopt;
    const TKeyValues *name = state->Find(QStringLiteral("name"));
    const TKeyValues *installdir = state->Find(QStringLiteral("installdir"));
    // The name is trimmed and must not be blank. installdir must be a text value that passes
    // IsPlainFolderName.
    if (!name || name->Section || name->Value.trimmed().isEmpty() || !installdir ||
        installdir->Section || !IsPlainFolderName(installdir->Value))
        return std::nullopt;
    // Example: library "/mnt/lib/" and installdir "Foo" give the folder
    // "/mnt/lib/steamapps/common/Foo".
    return TSteamGame{name->Value.trimmed(),
                      QDir::cleanPath(library) + QStringLiteral("/steamapps/common/") + installdir->Value};
}

QStringList SteamRoots(const QString &home)
{
    const QString base = QDir::cleanPath(home);
    return {base + QStringLiteral("/.steam/steam"), base + QStringLiteral("/.local/share/Steam"),
            base + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam")};
}

TSteamScan FindSteamGames(const QString &home)
{
    TSteamScan scan;
    // The same library is often reached twice (~/.steam/steam is a link to the real one).
    QSet<QString> seenLibraries;
    QStringList libraries;
    auto addLibrary = [&](const QString &folder) {
        // canonicalFilePath is empty for a folder that does not exist, so a missing library is
        // dropped without a word. The list keeps the spelling first seen, not the canonical one.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || !QFileInfo(folder + QStringLiteral("/steamapps")).isDir() ||
            seenLibraries.contains(canonical))
            return;
        seenLibraries.insert(canonical);
        libraries.append(folder);
    };
    for (const QString &root : SteamRoots(home)) {
        if (!QFileInfo(root).isDir())
            continue;
        addLibrary(root);
        // Both places are read, and their libraries merge through addLibrary.
        for (const QString &vdf : {root + QStringLiteral("/steamapps/libraryfolders.vdf"),
                                   root + QStringLiteral("/config/libraryfolders.vdf")}) {
            if (!QFileInfo::exists(vdf))
                continue;
            QString problem;
            const std::optional<QString> text = ReadSmallText(vdf, problem);
            if (!text) {
                scan.Skipped.append(problem);
                continue;
            }
            const QStringList folders = SteamLibraryFolders(*text);
            // A blank file means no extra libraries and no complaint. Only a non-blank file that
            // yields no folder is named.
            if (folders.isEmpty() && !text->trimmed().isEmpty())
                scan.Skipped.append(FormatMessage(
                    LookupMessage("\"%s\" is not a list of Steam libraries.", "strSteamBadLibraries"), {vdf}));
            for (const QString &folder : folders)
                addLibrary(folder);
        }
    }

    QSet<QString> seenGames;
    for (const QString &library : libraries) {
        const QDir steamapps(library + QStringLiteral("/steamapps"));
        // The manifests are sorted by file name, and only the first MaxManifests of them are read.
        // The rest are ignored without a word.
        const QStringList manifests = steamapps.entryList({QStringLiteral("appmanifest_*.acf")},
                                                          QDir::Files, QDir::Name);
        for (const QString &manifest : manifests.mid(0, MaxManifests)) {
            const QString path = steamapps.filePath(manifest);
            QString problem;
            const std::optional<QString> text = ReadSmallText(path, problem);
            std::optional<TSteamGame> game;
            if (text)
                game = SteamGameFromManifest(*text, library);
            if (!game) {
                // A file that was read but did not parse is named by its path; an unreadable one
                // gets ReadSmallText's reason.
                scan.Skipped.append(text ? FormatMessage(LookupMessage("\"%s\" is not a Steam game manifest.",
                                                                       "strSteamBadManifest"),
                                                         {path})
                                         : problem);
                continue;
            }
            // A manifest of a game being installed or removed has no folder yet or any more.
            if (IsSteamTool(game->Name) || !QFileInfo(game->Folder).isDir())
                continue;
            // The same game folder reached through two library spellings appears once. The first
            // one met, in root order, is kept.
            const QString canonical = QFileInfo(game->Folder).canonicalFilePath();
            if (seenGames.contains(canonical))
                continue;
            seenGames.insert(canonical);
            scan.Games.append(*game);
        }
    }
    // Games are sorted by name without regard to case, and ties go by folder in code-point order,
    // so the result does not depend on scan order.
    std::sort(scan.Games.begin(), scan.Games.end(), [](const TSteamGame &a, const TSteamGame &b) {
        const int byName = a.Name.compare(b.Name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.Folder < b.Folder;
    });
    return scan;
}
