/*
 * Answers the session's questions on a console, where no one can reply. Every method prints
 * through PrintError. The two Confirm methods print the question and always answer no; the others
 * only report.
 */
#include "session/consolequestions.h"

#include "base/console.h"
#include "engine/activationrecord.h"
#include "i18n/format.h"
#include "i18n/xl8.h"

bool TConsoleQuestions::ConfirmConflicts(const QString &modName, const QString &report)
{
    // Line breaks in the report become spaces, so the whole warning stays on one line.
    PrintError(FormatMessage(LookupMessage("Warning enabling \"%s\"!", "strWarningEnabling"), {modName}) + ": " +
               QString(report).replace("\r\n", " ").trimmed() +
               " Not enabled: nobody can confirm without a screen.");
    return false;
}

bool TConsoleQuestions::ConfirmWithoutLog(const QString &modName)
{
    PrintError(LookupMessage("Problem disabling mod", "strNoInstLogTitle") + ": " +
               FormatMessage(LookupMessage("Cannot find install log for \"%s\". Files cannot be removed from the "
                                           "game! Do you want to remove this mod from the activated list?",
                                           "strNoInstLog"),
                             {modName}));
    return false;
}

void TConsoleQuestions::CannotDisable(const QString &modName, const QString &overwriters)
{
    // %0:s takes the mod's name and %1:s the list from TActivationRecord::ShowList.
    PrintError(LookupMessage("Mod cannot be disabled!", "strCannotBeDisabledTitle") + ": " +
               FormatMessage(LookupMessage("\"%0:s\" cannot be disabled as %1:s has overwritten files and must be "
                                           "removed first.",
                                           "strCannotBeDisabled"),
                             {modName, TActivationRecord::ShowList(overwriters)}));
}

void TConsoleQuestions::ShowError(const QString &text)
{
    PrintError(text);
}

void TConsoleQuestions::ProfileRefused(const QString &missing)
{
    // The missing names fill the %s between the two sentences: "A, B" gives "...not found: A, B.
    // Load aborted."
    PrintError(FormatMessage(LookupMessage("The following mods were not found:%sLoad aborted.", "strErrorLoadingProfile"),
                             {" " + missing + ". "}));
}

void TConsoleQuestions::Notice(const QString &text)
{
    PrintError(text);
}
