/*
 * Cancelled asks for a report at most every ReportMs. Report computes percent as Done*100/Total,
 * zero while Total is 0, and a false answer cancels for good.
 */
#include "library/workprogress.h"

bool TWorkProgress::Cancelled()
{
    if (!FCancelled && (!FReported.isValid() || FReported.elapsed() >= ReportMs))
        Report();
    return FCancelled;
}

bool TWorkProgress::Report()
{
    FReported.start();
    const int percent = Total > 0 ? int(Done * 100 / Total) : 0;
    if (FReport && !FReport(FText, percent))
        FCancelled = true;
    return !FCancelled;
}
