#pragma once
// Long file work (copying a mod folder, unpacking an archive) runs on the thread that asks for
// it, a job's, never the window's: the work counts what it has done and asks Cancelled() as it
// goes, which reports the text and the percentage done at most every ReportMs; a report
// answered false (Cancel) cancels the work.
#include <QElapsedTimer>
#include <QString>

#include <functional>

class TWorkProgress {
public:
    // Reports the current text and the percentage done; false cancels the work.
    using TReport = std::function<bool(const QString &text, int percent)>;

    qint64 Done = 0;
    qint64 Total = 0;
    QString Error; // what failed, for the caller to tell once clean-up is done

    void SetReport(TReport report) { FReport = std::move(report); }
    void SetText(const QString &text) { FText = text; }
    const QString &Text() const { return FText; }
    // True once the work is cancelled; reports first when the last report is ReportMs old.
    bool Cancelled();
    // Reports now (before the work, and once it has ended so that a Cancel pressed as it
    // finished counts): false once the work is cancelled.
    bool Report();

private:
    static constexpr qint64 ReportMs = 40;
    TReport FReport;
    QString FText;
    bool FCancelled = false;
    QElapsedTimer FReported;
};
