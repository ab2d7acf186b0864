// The folder picker over the folder dialog: prompt, start folder, result and cancel.
#include "update/browsefolder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Answers the folder dialog once it is shown; records its window's title, its folder and the
// prompt above it.
struct TDialogAnswer {
    QString title, folder, prompt;
    bool promptAbove = false; // the prompt shown, above the dialog's folder view
    explicit TDialogAnswer(std::function<void(QFileDialog *)> answer)
    {
        QTimer::singleShot(0, [this, answer] { Poll(answer); });
    }
    void Poll(const std::function<void(QFileDialog *)> &answer)
    {
        QWidget *window = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<QFileDialog *>(window);
        if (!dialog && window)
            dialog = window->findChild<QFileDialog *>();
        if (!dialog || !dialog->isVisible()) {
            QTimer::singleShot(5, [this, answer] { Poll(answer); });
            return;
        }
        title = window->windowTitle();
        folder = dialog->directory().absolutePath();
        if (auto *label = window->findChild<QLabel *>("lblPrompt")) {
            prompt = label->text();
            const int promptBottom = label->mapTo(window, QPoint(0, label->height())).y();
            promptAbove = label->isVisible();
            for (const QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>())
                if (view->isVisible())
                    promptAbove = promptAbove && promptBottom <= view->mapTo(window, QPoint(0, 0)).y();
        }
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
    // The prompt stands above the folders, not only in the title bar.
    QCOMPARE(answer.prompt, QString("Please locate mod to import"));
    QVERIFY(answer.promptAbove);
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
