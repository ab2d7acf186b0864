#pragma once
// The games installed in the user's Steam libraries, for the question that asks for a game
// folder. Steam keeps its libraries in "steamapps/libraryfolders.vdf" and one
// "steamapps/appmanifest_<id>.acf" per game, both in its KeyValues text format. These files
// come from outside the program: every reader is bounded and takes any bytes without harm.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One KeyValues entry: a key with either a text value or a section of entries.
struct TKeyValues {
    QString Key;
    QString Value;
    bool Section = false;
    QList<TKeyValues> Children;
    // The first child of that key, without regard to case; nullptr when there is none.
    const TKeyValues *Find(const QString &key) const;
};

// The entries of a KeyValues text, as the children of an unnamed section. Nothing when the
// text is malformed: a key without a value, braces that do not match, an unterminated
// quote, more than 64 nested sections or more than 100,000 entries.
std::optional<TKeyValues> ParseKeyValues(const QString &text);

// The library folders that a libraryfolders.vdf names: the "path" of every numbered section,
// or the numbered values of the older format. Empty when the text is malformed.
QStringList SteamLibraryFolders(const QString &vdfText);

struct TSteamGame {
    QString Name;
    QString Folder; // the library's "steamapps/common/<installdir>", without a trailing "/"
};

// The game an appmanifest_*.acf describes, its folder inside library. Nothing when the text
// is malformed, lacks "AppState"/"name" or "installdir", or the install folder is not a single
// plain folder name (a manifest must not point outside its library).
std::optional<TSteamGame> SteamGameFromManifest(const QString &acfText, const QString &library);

struct TSteamScan {
    QList<TSteamGame> Games;  // sorted by name, each game folder once
    QStringList Skipped;      // one sentence per library or manifest that could not be used
};

// Where Steam keeps its own library under home: the native installation ("~/.steam/steam",
// "~/.local/share/Steam") and the Flatpak one.
QStringList SteamRoots(const QString &home);

// The installed games of every Steam library found from the roots under home whose folder
// exists. A library folder that is missing is skipped without a word (a removed disk);
// a file that cannot be read or parsed is skipped and named in Skipped. Steam's own tools
// (Proton, the runtimes) are not games and are left out.
TSteamScan FindSteamGames(const QString &home);
