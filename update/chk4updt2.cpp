/*
 * Implements the non-blocking update check. Start reads this program's release number, reserves a
 * temporary file and hands the version file's address to DownloadFile, which streams the answer
 * into that file under a time and size limit and reports once through a callback. Downloaded then
 * shows the failure or calls Evaluate, which reads this program's section, compares releases and
 * may open the download page and ask the program to quit; the temporary file is dropped and
 * finished is emitted last. WebAddress checks both the fetched address and the one read from the
 * file.
 */
#include "update/chk4updt2.h"
#include "base/version.h"

#include "app/dialogs.h"
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "base/error.h"
#include "platform/ini.h"
#include "update/getfileverinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>


static QString CheckCaption() { return LookupMessage("Check for updates", "strCheckForUpdates"); }

QString WebAddress(const QString &Address)
{
    // Tolerant: the version file joins Location and FileName as they are written, so a file
    // name may hold blanks; they are encoded, not a reason to refuse.
    const QUrl url(Address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Refuses, for example, a file: address, text with no scheme, or an http address with an empty
    // host; the scheme is compared lower-cased, so "HTTPS" passes. A blank in the path comes back
    // as %20.
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
        return QString();
    return url.toString(QUrl::FullyEncoded);
}

QString VersionFileAddress(const QString &BaseAddress)
{
    QString base = BaseAddress.trimmed();
    // Every trailing slash goes, so a base ending in "//" still gives one separator; an empty base
    // gives only the path, which WebAddress later refuses for lack of a host.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + "/products/versions.ini";
}

QString UserConfigPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/qvora/qvora.ini";
}

QString UpdateServerAddress()
{
    // A value of only blanks counts as unset, in the variable and in the file alike, so each
    // source falls through to the next.
    QString server = qEnvironmentVariable("QVORA_UPDATE_SERVER").trimmed();
    if (server.isEmpty())
        server = IniFile(UserConfigPath()).readString("UPDATE CHECK", "Server", "").trimmed();
    return server.isEmpty() ? QStringLiteral(QVORA_UPDATE_URL) : server;
}

std::optional<int> ParseRelease(const QString &Text)
{
    const QString text = Text.trimmed();
    bool ok = false;
    int value = 0;
    // Examples: "0x1F" and "0X1f" give 31, " 42 " gives 42, "0x" and "0x-5" give nothing, and a
    // number beyond the int range fails toInt and gives nothing.
    if (text.startsWith("0x", Qt::CaseInsensitive)) {
        const QString digits = text.sliced(2);
        // toInt would also take a sign or blanks after the prefix.
        if (!digits.isEmpty() && digits.front().isLetterOrNumber())
            value = digits.toInt(&ok, 16);
    } else {
        value = text.toInt(&ok, 10);
    }
    return ok ? std::optional<int>(value) : std::nullopt;
}

// An answer that has no section header at all is an error page or binary data, not a
// version file whose sections simply lack this program.
static bool LooksLikeIniText(const QStringList &lines)
{
    // A NUL character marks binary data and fails the test before any header is sought.
    for (const QString &line : lines) {
        if (line.contains(QChar(0)))
            return false;
    }
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // A header needs "[" first and a "]" after it: "[x]" and even "[]" qualify, a lone "["
        // does not.
        if (trimmed.startsWith(u'[') && trimmed.indexOf(u']') > 0)
            return true;
    }
    return false;
}

TVersionEntry ReadVersionFile(const QString &Path, const QString &Section, const QString &Address)
{
    const IniFile file(Path);
    if (!LooksLikeIniText(file.document().lines()))
        throw QvoraError(FormatMessage(
            LookupMessage("The file at %s is not a version file.", "strNotVersionFile"), {Address}));
    TVersionEntry entry;
    // A missing or unparsable release counts as 0, so with this program's release at 0 or above
    // such an entry is reported as the latest version.
    entry.Release = ParseRelease(file.readString(Section, "Release", "")).value_or(0);
    entry.DisplayText = file.readString(Section, "DisplayText", "");
    entry.Version = file.readString(Section, "Version", "");
    entry.Location = file.readString(Section, "Location", "");
    entry.FileName = file.readString(Section, "FileName", "");
    return entry;
}

void DownloadFile(QNetworkAccessManager &Network, const QString &Address, const QString &LocalPath,
                  const TDownloadLimits &Limits,
                  const std::function<void(bool Ok, const QString &Error)> &Done)
{
    // Early failures go through a zero-delay timer on Network, so Done never runs inside
    // DownloadFile and is skipped if Network is destroyed first.
    const auto failLater = [&Network, Done](const QString &error) {
        QTimer::singleShot(0, &Network, [Done, error] { Done(false, error); });
    };
    const QString web = WebAddress(Address);
    if (web.isEmpty()) {
        failLater(FormatMessage(LookupMessage("\"%s\" is not an http or https address.",
                                              "strNotWebAddress"), {Address}));
        return;
    }
    // The file is opened and truncated before the request is sent, so an unwritable path fails
    // without network traffic; the handlers below share ownership of it.
    auto file = std::make_shared<QFile>(LocalPath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failLater(FormatMessage(LookupMessage("Unable to write to %0:s. %1:s", "strUnableToWrite"),
                                {LocalPath, file->errorString()}));
        return;
    }

    QNetworkRequest request{QUrl(web)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = Network.get(request);
    // The first reason to give up wins; a reply aborted for it reports only "canceled".
    auto reason = std::make_shared<QString>();
    // Aborting makes the reply finish with a cancel error; storing the reason first lets the
    // finished handler report the real cause.
    const auto giveUp = [reply, reason](const QString &why) {
        if (reason->isEmpty())
            *reason = why;
        reply->abort();
    };
    const QString tooLarge = FormatMessage(
        LookupMessage("The answer is larger than %d bytes, too large for a version file.",
                      "strDownloadTooLarge"), {Limits.MaxBytes});

    // The timer is a child of the reply and goes with it; Limits is captured by copy, so the
    // caller's object need not outlive this call.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [giveUp, Limits] {
        // E.g. a TimeoutMs of 15000 shows as 15 seconds, 1500 as 1.5.
        giveUp(FormatMessage(LookupMessage("The server did not answer within %s seconds.",
                                           "strDownloadTimedOut"),
                             {QString::number(Limits.TimeoutMs / 1000.0)}));
    });
    timer->start(Limits.TimeoutMs);

    // When headers arrive, a declared length above the limit, e.g. 10000 against 8192, aborts
    // before the body; an answer without the header is caught by the running total below.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, giveUp, tooLarge, Limits] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > Limits.MaxBytes)
            giveUp(tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, file, giveUp, tooLarge, Limits] {
        const QByteArray chunk = reply->readAll();
        // With 8000 bytes written, a 500-byte chunk makes 8500 > 8192: the download stops and that
        // chunk is not written.
        if (file->size() + chunk.size() > Limits.MaxBytes)
            giveUp(tooLarge);
        else if (file->write(chunk) != chunk.size())
            giveUp(FormatMessage(LookupMessage("Unable to write to %0:s. %1:s", "strUnableToWrite"),
                                 {file->fileName(), file->errorString()}));
    });
    // Runs once per reply, whether it ended normally, failed or was aborted; the file is closed
    // before Done so the caller can read it, and deleting the reply later also frees the timer and
    // these handlers.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, file, reason, Done] {
        file->close();
        const bool ok = reason->isEmpty() && reply->error() == QNetworkReply::NoError;
        const QString error = !reason->isEmpty() ? *reason : ok ? QString() : reply->errorString();
        reply->deleteLater();
        Done(ok, error);
    });
}

TUpdateCheck::TUpdateCheck(TDialogs &Dialogs, QWidget *Owner, const QString &BaseAddress,
                           QObject *parent)
    : QObject(parent), FDialogs(Dialogs), FOwner(Owner), FAddress(VersionFileAddress(BaseAddress))
{
}

TUpdateCheck::~TUpdateCheck() = default;

void TUpdateCheck::Start()
{
    // An empty release in the build's version table reads as "(unknown)" and is refused just
    // below.
    const QString own = GetVersionString(QCoreApplication::applicationFilePath(), vkRelease);
    const std::optional<int> release = ParseRelease(own);
    if (!release)
        throw QvoraError(FormatMessage(
            LookupMessage("The release number \"%s\" of this program is not a whole number.",
                          "strBadOwnRelease"), {own}));
    FOwnRelease = *release;

    // A file of our own in the temporary folder: never a "versions.ini" of the user's.
    FLocalCopy = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/qvora-versions-XXXXXX.ini");
    // The file is opened only to create it under a unique name, then closed; it keeps that name
    // until FLocalCopy is reset, so DownloadFile can reopen it by path.
    if (!FLocalCopy->open()) {
        const QString error = FormatMessage(LookupMessage("Unable to write to %0:s. %1:s", "strUnableToWrite"),
                                            {FLocalCopy->fileTemplate(), FLocalCopy->errorString()});
        FLocalCopy.reset();
        // Reported from the event loop like every other outcome, so Start returns first; FNetwork
        // stays null, which tells Downloaded that waiting(true) was never emitted.
        QTimer::singleShot(0, this, [this, error] { Downloaded(false, error); });
        return;
    }
    FLocalCopy->close();
    FNetwork = std::make_unique<QNetworkAccessManager>();
    emit waiting(true);
    DownloadFile(*FNetwork, FAddress, FLocalCopy->fileName(), Limits,
                 [this](bool ok, const QString &error) { Downloaded(ok, error); });
}

void TUpdateCheck::Downloaded(bool Ok, const QString &Error)
{
    if (FNetwork)
        emit waiting(false);
    if (!Ok)
        ShowFailure(Error);
    else
        Evaluate();
    // Evaluate may already have reset it, and then this does nothing; on the failure paths it
    // removes the temporary file. finished follows every message box of this run.
    FLocalCopy.reset();
    emit finished();
}

void TUpdateCheck::ShowFailure(const QString &Detail)
{
    const QString text =
        LookupMessage("Could not retrieve version information from the Vostrel server. Ensure you "
                      "are connected to the internet and try again.", "strCouldNotRetrieve");
    FDialogs.MessageBox(FOwner, Detail.isEmpty() ? text : text + "\r\n\r\n" + Detail, CheckCaption(),
                        TDialogs::btOk, TDialogs::icError);
}

void TUpdateCheck::Evaluate()
{
    TVersionEntry entry;
    try {
        // The section is the running program's file name, so each program reads its own entry of
        // the shared file.
        entry = ReadVersionFile(FLocalCopy->fileName(),
                                QFileInfo(QCoreApplication::applicationFilePath()).fileName(), FAddress);
    } catch (const QvoraError &e) {
        ShowFailure(e.message());
        return;
    }
    // The downloaded file is removed before any message box opens; the entry is already in memory.
    FLocalCopy.reset();

    // An equal release counts as current: own 5 against 5 reports the latest version, own 5
    // against 7 goes on to ask.
    if (FOwnRelease >= entry.Release) {
        FDialogs.MessageBox(FOwner, LookupMessage("You have the latest version.", "strHasLatestVersion"),
                            CheckCaption(), TDialogs::btOk, TDialogs::icInformation);
        return;
    }
    const QString question =
        entry.DisplayText + "\r\n\r\n" + LookupMessage("Would you like to download now?", "strDownloadNow");
    if (FDialogs.MessageBox(FOwner, question, CheckCaption(), TDialogs::btYesNo,
                            TDialogs::icInformation) != TDialogs::anYes)
        return;
    // The address comes from the network: a web page may be opened, never a local file or
    // a program.
    const QString download = entry.Location + entry.FileName;
    // Location and FileName are joined with no separator, so Location needs its own trailing "/".
    const QString web = WebAddress(download);
    if (web.isEmpty()) {
        FDialogs.MessageBox(FOwner,
                            FormatMessage(LookupMessage("The download address \"%s\" is not an http or "
                                                        "https address; it was not opened.",
                                                        "strDownloadRefused"), {download}),
                            CheckCaption(), TDialogs::btOk, TDialogs::icError);
        return;
    }
    FDialogs.OpenUrl(web);
    emit quitRequested();
}
