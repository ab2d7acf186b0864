/*
 * Builds the fixed-size warning asked before enabling a mod: a style warning icon, a read-only
 * text box for the list, two question lines and Yes/No buttons, each at fixed pixel positions. Yes
 * closes through accept(). No closes through done(Rejected), because reject() is overridden to do
 * nothing, so Esc leaves the dialog open. closeEvent ignores every close request, so only the two
 * buttons end it.
 */
#include "engine/filesaltered.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

// Starts null; nothing in this file creates the dialog or sets the pointer.
TfrmFilesAltered *frmFilesAltered = nullptr;

TfrmFilesAltered::TfrmFilesAltered(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmFilesAltered");
    // With CustomizeWindowHint only the listed hints are shown: a title bar without a close
    // button, so the frame offers no way out besides the two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(497, 283);
    setFont(QApplication::font());

    imgWarning = new QLabel(this);
    imgWarning->setObjectName("imgWarning");
    imgWarning->setGeometry(12, 8, 32, 32);
    imgWarning->setAlignment(Qt::AlignCenter);
    imgWarning->setScaledContents(true);
    // The current style's warning icon, drawn at 32 by 32 to fill the label's square.
    imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));

    mmoFilesAltered = new QPlainTextEdit(this);
    mmoFilesAltered->setObjectName("mmoFilesAltered");
    mmoFilesAltered->setGeometry(56, 8, 433, 188);
    mmoFilesAltered->setReadOnly(true);
    mmoFilesAltered->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoFilesAltered->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoFilesAltered->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoFilesAltered->viewport()->setCursor(Qt::ArrowCursor);
    // The box cannot take focus, so Tab moves only between the buttons, No first (setTabOrder
    // below).
    mmoFilesAltered->setFocusPolicy(Qt::NoFocus);

    Label2 = new QLabel("Enabling this mod *may* have adverse effects on your game.", this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(0, 202, 497, 15);
    Label2->setAlignment(Qt::AlignCenter);
    Label3 = new QLabel("Are you sure you wish to enable this mod?", this);
    Label3->setObjectName("Label3");
    Label3->setGeometry(0, 220, 497, 15);
    Label3->setAlignment(Qt::AlignCenter);

    cmdNo = new QPushButton("&No", this);
    cmdNo->setObjectName("cmdNo");
    cmdNo->setGeometry(252, 246, 75, 25);
    cmdNo->setDefault(true);
    cmdYes = new QPushButton("&Yes", this);
    cmdYes->setObjectName("cmdYes");
    cmdYes->setGeometry(170, 246, 75, 25);
    setTabOrder(cmdNo, cmdYes);

    connect(cmdYes, &QPushButton::clicked, this, &QDialog::accept);
    // No answers through done(), which reject() below would refuse.
    connect(cmdNo, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

void TfrmFilesAltered::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    cmdNo->setDefault(true);
    cmdNo->setFocus(Qt::OtherFocusReason);
}

void TfrmFilesAltered::closeEvent(QCloseEvent *event)
{
    // Close requests from the window manager (Alt+F4 and the like) are ignored.
    event->ignore();
}

void TfrmFilesAltered::reject()
{
    // Esc does not answer the question.
}
