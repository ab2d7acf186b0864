#pragma once
// The folder picker: a folder dialog showing folders only, its prompt above the folder tree.
#include <QObject>
#include <QString>

class TBrowseFolder : public QObject {
    Q_OBJECT
public:
    explicit TBrowseFolder(QObject *owner = nullptr) : QObject(owner) {}
    // Before Execute the folder to open at (may be empty: the dialog's own choice); after a
    // successful Execute the chosen folder's full path, without a trailing "/".
    QString Path() const { return FPath; }
    void SetPath(const QString &path) { FPath = path; }
    // The prompt, shown above the folder tree and as the window's title.
    QString Title() const { return FTitle; }
    void SetTitle(const QString &title) { FTitle = title; }
    // Shows the dialog over the active window; true when the user chose an existing folder,
    // which is then in Path. Path keeps its value when the user cancels.
    bool Execute();

private:
    QString FPath;
    QString FTitle;
};

// The chosen folder's full path, or empty text when the user cancelled.
QString PickFolder(const QString &prompt, const QString &startFolder);
