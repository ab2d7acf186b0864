#pragma once
// The check of what is deployed: every active mod's installed files against its install-time
// facts (installfacts.h), its backups against its install log, and its mod folder against what
// was installed from it. Reads only; one stat per file when nothing changed, spread over a few
// threads (a file whose time alone differs is read: installfacts.h). No widgets: the main
// window and the command line show the report.
#include "engine/folders.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TDeployFinding {
    enum TKind {
        dkChanged,       // the game file is no longer what the mod installed (or something
                         // stands where the mod removed a file)
        dkMissing,       // the installed file is gone
        dkBackupMissing, // the backup of the game file the mod replaced or removed is gone
        dkModEdited,     // the mod folder's file differs from what was installed (or is gone)
        dkUnreadable,    // a file that could not be examined
    };
    TKind Kind = dkChanged;
    QString ModName;
    QString Path; // full path of the file the finding is about
};

struct TDeployReport {
    QList<TDeployFinding> Findings; // activated-list order, then log order
    QStringList Errors;             // sentences: logs or facts that could not be read
    QStringList ModsWithoutFacts;   // logs of earlier versions: only their removals' backups checked
    int ModsChecked = 0;
    int FilesChecked = 0;
    int Problems() const { return int(Findings.size() + Errors.size()); }
};

// activated: the activated mods in order; a later mod's file covers an earlier one's at the
// same path, so only the last mod to install a path is compared with the game file there.
TDeployReport CheckDeployment(const TModFolders &folders, const QStringList &activated);

// One line for a finding, naming the mod and the file.
QString DescribeFinding(const TDeployFinding &finding);
// Every finding and error, one a line, then a summary line.
QString DescribeDeployReport(const TDeployReport &report);
