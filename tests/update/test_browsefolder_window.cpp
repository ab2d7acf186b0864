// The folder picker over the folder dialog: prompt, start folder, result and cancel.
#include "update/browsefolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Answers the folder dialog once it is shown; records its title and folder.
struct TDialogAnswer {
    QString title, folder;
    explicit TDialogAnswer(std::function<void(QFileDialog *)> answer)
    {
        QTimer::singleShot(0, [this, answer] { Poll(answer); });
    }
    void Poll(const std::function<void(QFileDialog *)> &answer)
    {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(5, [this, answer] { Poll(answer); });
            return;
        }
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        answer(dialog);
    }
};

} // namespace

class TestBrowseFolder : public QObject {
    Q_OBJECT
private slots:
    void chosenFolderIsReturned();
    void cancelReturnsEmptyText();
    void missingStartFolderUsesTheDefault();
};

void TestBrowseFolder::chosenFolderIsReturned()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + "/start/Chosen Mod"));
    TDialogAnswer answer([&](QFileDialog *dialog) {
        dialog->selectFile(dir.path() + "/start/Chosen Mod");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QCOMPARE(PickFolder("Please locate mod to import", dir.path() + "/start"), dir.path() + "/start/Chosen Mod");
    QCOMPARE(answer.title, QString("Please locate mod to import"));
    QCOMPARE(answer.folder, dir.path() + "/start");
}

void TestBrowseFolder::cancelReturnsEmptyText()
{
    QTemporaryDir dir;
    TDialogAnswer answer([](QFileDialog *dialog) { dialog->reject(); });
    TBrowseFolder picker;
    picker.SetPath(dir.path());
    picker.SetTitle("Prompt");
    QVERIFY(!picker.Execute());
    QCOMPARE(picker.Path(), dir.path());
    TDialogAnswer again([](QFileDialog *dialog) { dialog->reject(); });
    QCOMPARE(PickFolder("Prompt", dir.path()), QString());
}

void TestBrowseFolder::missingStartFolderUsesTheDefault()
{
    TDialogAnswer answer([](QFileDialog *dialog) { dialog->reject(); });
    QCOMPARE(PickFolder("Prompt", "/no/such/folder"), QString());
    // The dialog's own choice (the last folder it showed), an existing folder.
    QVERIFY(!answer.folder.isEmpty());
    QVERIFY(answer.folder != "/no/such/folder");
    QVERIFY(QFileInfo(answer.folder).isDir());
}

QTEST_MAIN(TestBrowseFolder)
#include "test_browsefolder_window.moc"
