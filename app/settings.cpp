/*
 * Reads and writes single keys of the game folder's INI file through the one IniFile member, each
 * getter or setter touching one section. Getters fall back to a default when a key is missing.
 * MainWindowPlace reads all five window keys from one IniDocument value taken once.
 */
#include "app/settings.h"

namespace {

const QString ModsFolderSection = QStringLiteral("MODS FOLDER");
const QString FormSizeSection = QStringLiteral("FORM SIZE");
const QString DetailsSection = QStringLiteral("QVORA DETAILS");
const QString ArchiveSection = QStringLiteral("ARCHIVE IMPORT");
const QString ConflictSection = QStringLiteral("CONFLICT WARNING");
// The unit is MiB, so 64 * 1024 is 64 GiB.
constexpr int DefaultArchiveMiB = 64 * 1024;

} // namespace

// The path joins folder and file name with no separator, so gameFolder needs its trailing "/".
TGameSettings::TGameSettings(const QString &gameFolder)
    : FFile(gameFolder + FileName, textfile::Replace::AtomicallyOrInPlace)
{
}

QString TGameSettings::ModsFolderName() const
{
    return FFile.readString(ModsFolderSection, "Name", "");
}

void TGameSettings::SetModsFolderName(const QString &name)
{
    FFile.writeString(ModsFolderSection, "Name", name);
}

TGameSettings::TWindowPlace TGameSettings::MainWindowPlace() const
{
    const IniDocument document = FFile.document();
    const auto read = [&](const char *key) -> std::optional<int> {
        const std::optional<QString> value = document.value(FormSizeSection, key);
        // A stored value that is not an integer becomes nullopt, the same as a missing key.
        return value ? IniFile::toInt(*value) : std::nullopt;
    };
    TWindowPlace place;
    place.Maximized = read("Main WindowState").value_or(0) != 0;
    place.Left = read("Main Left");
    place.Top = read("Main Top");
    place.Width = read("Main Width");
    place.Height = read("Main Height");
    return place;
}

void TGameSettings::SetMainWindowPlace(bool normal, const QRect &geometry)
{
    // A maximized or minimized window writes only its state and returns, so the four place keys
    // keep the last normal geometry.
    FFile.writeInt(FormSizeSection, "Main WindowState", normal ? 0 : 1);
    if (!normal)
        return;
    FFile.writeInt(FormSizeSection, "Main Height", geometry.height());
    FFile.writeInt(FormSizeSection, "Main Left", geometry.x());
    FFile.writeInt(FormSizeSection, "Main Top", geometry.y());
    FFile.writeInt(FormSizeSection, "Main Width", geometry.width());
}

void TGameSettings::SetProgramPath(const QString &path)
{
    FFile.writeString(DetailsSection, "FullPath", path);
}

qint64 TGameSettings::ArchiveSizeLimit() const
{
    const int mebibytes = FFile.readInt(ArchiveSection, "MaxUnpackedMiB", DefaultArchiveMiB);
    // A stored value of 0 or below falls back to the default. The cast to qint64 comes before the
    // shift so it cannot overflow: 65536 << 20 gives 68,719,476,736 bytes.
    return qint64(mebibytes > 0 ? mebibytes : DefaultArchiveMiB) << 20;
}

bool TGameSettings::SkipIdenticalOverlaps() const
{
    // Any non-zero integer switches it on.
    return FFile.readInt(ConflictSection, "SkipIdenticalFiles", 0) != 0;
}
