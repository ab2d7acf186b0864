// The command line: one command, a numeric result, and "/x" to close afterwards.
#include "base/console.h"
#include "app/checkprevious.h"
#include "app/dialogs.h"
#include "app/mainform.h"
#include "engine/filesaltered.h"
#include "platform/collate.h"
#include "base/error.h"

#include <QApplication>
#include <QPushButton>

namespace {

// "/h" values: decimal, or hexadecimal after "$" or "0x"; leading blanks allowed.
bool ParseTarget(const QString &text, int &value)
{
    QString t = text.left(255);
    while (!t.isEmpty() && t.at(0).isSpace())
        t.remove(0, 1);
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith("0x", Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    bool ok = false;
    const qlonglong magnitude = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    const qlonglong signedValue = negative ? -magnitude : magnitude;
    // Hexadecimal values may spell a 32-bit pattern such as $FFFFFFFF.
    if (base == 16 && !negative && magnitude <= 0xFFFFFFFFLL) {
        value = static_cast<qint32>(static_cast<quint32>(magnitude));
        return true;
    }
    if (signedValue < INT32_MIN || signedValue > INT32_MAX)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

bool MentionsSwitch(const QStringList &params, const QString &sw)
{
    return params.join(QString()).toLower().contains(sw);
}

} // namespace

int TfrmMainForm::ProcessParams(const QStringList &TheParams, bool ownProcess)
{
    int result = -1;
    int target = 0xFFFF; // every top-level window
    const QString command = TheParams.isEmpty() ? QString() : TheParams.first().toLower();

    // A profile's file name is not a switch: on Linux "/home/x/p.qvp" holds both "/h" and "/x".
    QStringList switches = TheParams;
    if ((command == "/l" || command == "/s") && switches.size() > 1)
        switches.removeAt(1);

    if (MentionsSwitch(switches, "/h")) {
        for (const QString &param : switches) {
            if (!param.left(2).toLower().startsWith("/h"))
                continue;
            if (!ParseTarget(param.mid(2), target)) {
                const QString text = QString("\"%1\" is not a valid integer value for the /h switch.")
                                         .arg(param.mid(2));
                if (ownProcess)
                    PrintError(text);
                throw QvoraError(text);
            }
        }
    }

    // An activation waiting for the user's answer: refuse, the lists are not settled.
    if (frmFilesAltered && frmFilesAltered->isVisible()) {
        ReportCommandResult(target, -1, ownProcess);
        return -1;
    }

    if (command == "/l" || command == "/s") {
        if (TheParams.size() < 2) {
            PrintError(QString("%1 needs a profile file name; nothing was done.").arg(TheParams.first()));
        } else if (command == "/l") {
            result = LoadProfile(TheParams.at(1), true);
        } else {
            result = SaveProfile(TheParams.at(1));
        }
    } else if (command == "/e") {
        RefreshLists();
        const int before = lvActiv->count();
        for (int i = 1; i < TheParams.size(); ++i) {
            lvAvail->clearSelection();
            if (TheParams.at(i).startsWith(u'/'))
                break;
            for (int j = 0; j < lvAvail->count(); ++j) {
                if (collate::equalNoCase(lvAvail->item(j)->text(), TheParams.at(i))) {
                    lvAvail->item(j)->setSelected(true);
                    break;
                }
            }
            if (cmdEnable->isEnabled())
                cmdEnableClick();
        }
        result = lvActiv->count() - before;
    } else if (command == "/d") {
        const int before = lvActiv->count();
        lvActiv->clearSelection();
        for (int i = 1; i < TheParams.size(); ++i) {
            if (TheParams.at(i).startsWith(u'/'))
                break;
            for (int j = 0; j < lvActiv->count(); ++j)
                if (collate::equalNoCase(lvActiv->item(j)->text(), TheParams.at(i)))
                    lvActiv->item(j)->setSelected(true);
        }
        if (cmdDisable->isEnabled())
            cmdDisableClick();
        result = before - lvActiv->count();
    } else if (command == "/da") {
        if (cmdDisableAll->isEnabled())
            result = DisableAll();
    } else if (TheParams.isEmpty()) {
        PrintError("The forwarded command line held nothing to carry out.");
    }

    ReportCommandResult(target, result, ownProcess);
    if (ownProcess && MentionsSwitch(switches, "/x"))
        close();
    return result;
}
