#pragma once
// The update check: on the user's request, fetch the small version file from the update
// server, compare its release number for this program with our own and tell the user.
// Nothing blocks: the download runs while the windows go on answering, and is cut off after
// a time limit or when the answer grows larger than any version file.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QTemporaryFile;
class QWidget;
class TDialogs;

struct TDownloadLimits {
    int TimeoutMs = 15000;   // the whole download, from the request to the last byte
    qint64 MaxBytes = 8192;  // a version file holds a few lines per product
};

// An absolute http or https address with a host (the only addresses that the check fetches,
// and the only ones taken from a downloaded file that it ever opens), with what an address
// cannot hold as it is (a blank in a file name) percent-encoded. Empty text for anything else.
QString WebAddress(const QString &Address);

// The version file's address: the base address (a trailing "/" dropped), "/products/",
// "versions.ini".
QString VersionFileAddress(const QString &BaseAddress);

// The user's own configuration file: "qvora/qvora.ini" in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config). Never a file of the game folder, which travels with it.
QString UserConfigPath();

// The update server's base address, for tests and self-hosting: the environment variable
// QVORA_UPDATE_SERVER when set, else "Server" in section "UPDATE CHECK" of the user's own
// configuration file, else the address the program was built with.
QString UpdateServerAddress();

// A release number as written in a version file: decimal, or hexadecimal after "0x" or "0X";
// blanks around it ignored. Nothing when the text is no such number.
std::optional<int> ParseRelease(const QString &Text);

// This program's entry of a version file.
struct TVersionEntry {
    int Release = 0; // missing or not a number: 0
    QString DisplayText;
    QString Version;
    QString Location;
    QString FileName;
};

// Reads section Section of the version file at Path (names without regard to case). A missing
// section or key gives the defaults. Raises QvoraError naming Address when the file is no
// INI text at all (no section header, or binary data).
TVersionEntry ReadVersionFile(const QString &Path, const QString &Section, const QString &Address);

// Fetches Address into the file LocalPath (created or replaced) without blocking. Done runs
// once, later, from the event loop: true when the whole answer arrived within the limits;
// otherwise false with a sentence that says why. Addresses other than http and https are
// refused. The download ends early (Done is not run) when Network is destroyed.
void DownloadFile(QNetworkAccessManager &Network, const QString &Address, const QString &LocalPath,
                  const TDownloadLimits &Limits,
                  const std::function<void(bool Ok, const QString &Error)> &Done);

// One run of the check. Start returns at once; the messages follow when the download is
// over, through the dialogs, as modal boxes owned by Owner.
class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    TUpdateCheck(TDialogs &Dialogs, QWidget *Owner, const QString &BaseAddress,
                 QObject *parent = nullptr);
    ~TUpdateCheck() override;

    TDownloadLimits Limits;
    // Raises QvoraError when this program's own release number is not a whole number.
    void Start();

signals:
    // True while the download runs, false once it is over.
    void waiting(bool On);
    // The user chose to download the newer release, whose address was opened: the program
    // should end.
    void quitRequested();
    // The last message has been answered.
    void finished();

private:
    void Downloaded(bool Ok, const QString &Error);
    void Evaluate();
    void ShowFailure(const QString &Detail);

    TDialogs &FDialogs;
    QWidget *FOwner;
    QString FAddress;
    int FOwnRelease = 0;
    std::unique_ptr<QNetworkAccessManager> FNetwork;
    std::unique_ptr<QTemporaryFile> FLocalCopy;
};

// The window side of the check, for the main window's updates link: one check at a time per
// owner, a busy pointer over the owner while the download runs, and the end of the program
// when the user takes the new release.
void CheckForUpdates(QWidget *Owner, TDialogs &Dialogs);
