#pragma once
// Every modal question and message box of the program goes through this interface, so tests
// can answer them with a script. The program's own implementation uses QMessageBox.
#include <QString>

class QWidget;

class TDialogs {
public:
    enum TButtons { btOk, btOkCancel, btYesNo };
    enum TIcon { icInformation, icWarning, icError, icQuestion };
    enum TAnswer { anOk, anCancel, anYes, anNo };

    virtual ~TDialogs() = default;
    virtual TAnswer MessageBox(QWidget *parent, const QString &text, const QString &title,
                               TButtons buttons, TIcon icon) = 0;
    // Open and save file dialogs; an empty result means the user cancelled.
    virtual QString OpenFile(QWidget *dialog) = 0;
    virtual QString SaveFile(QWidget *dialog) = 0;
    // Asks the desktop to open a file or address with its usual program.
    virtual void OpenUrl(const QString &url) = 0;
};

// Real message boxes, file dialogs and the desktop's file opener.
class TQtDialogs : public TDialogs {
public:
    TAnswer MessageBox(QWidget *parent, const QString &text, const QString &title,
                       TButtons buttons, TIcon icon) override;
    QString OpenFile(QWidget *dialog) override;
    QString SaveFile(QWidget *dialog) override;
    void OpenUrl(const QString &url) override;
};
