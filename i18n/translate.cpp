/*
 * Walks each form's object tree, skipping child windows, and reads keys of the form's section
 * named "<section>.<object>.<property>" for every named object. Captions and hints go through a
 * table that maps them to Qt properties. Memo lines and combo or list items are replaced by index.
 * An empty or missing caption, hint or item leaves the built-in text; a memo line is skipped only
 * when its key is absent, so a translation may set it to empty.
 */
#include "i18n/translate.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

namespace {

// Which Qt property shows a component's "Caption" or "Hint"; the first matching row wins.
struct TextProperty {
    // The language file's property name, compared without regard to case.
    const char *name;
    // The row applies to this class and every class derived from it.
    const QMetaObject *cls;
    const char *qtProperty;
};

// A QAction is not a QWidget, so it needs rows of its own. A QMenu takes "Caption" from its own
// row and "Hint" from the QWidget row.
const TextProperty TextProperties[] = {
    {"Caption", &QLabel::staticMetaObject, "text"},
    {"Caption", &QAbstractButton::staticMetaObject, "text"},
    {"Caption", &QAction::staticMetaObject, "text"},
    {"Caption", &QMenu::staticMetaObject, "title"},
    {"Caption", &QGroupBox::staticMetaObject, "title"},
    {"Hint", &QWidget::staticMetaObject, "toolTip"},
    {"Hint", &QAction::staticMetaObject, "toolTip"},
};

// A child window (a dialog parented to this one) owns its own components and is translated
// through its own section; menus are popup windows but belong to the window that holds them.
bool isOwnWindow(const QObject *object)
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    if (!widget)
        return false;
    // A popup menu's type is Qt::Popup, neither Window nor Dialog, so its actions are collected
    // with the form that holds it.
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

void collectComponents(const QObject *parent, QList<QObject *> &components)
{
    for (QObject *child : parent->children()) {
        if (isOwnWindow(child))
            continue;
        // An unnamed object gets no keys of its own, but its children are still searched, so a
        // named button inside an unnamed container is found.
        if (!child->objectName().isEmpty())
            components.append(child);
        collectComponents(child, components);
    }
}

// Lines as a memo counts them: a final empty paragraph is no line, so an empty memo has none.
int memoLineCount(const QTextDocument &document)
{
    int count = document.blockCount();
    // QTextBlock::length counts the block separator. "a\nb\n" has three blocks, the last of length
    // 1, so it counts as two lines; an empty document's single block gives zero.
    if (count > 0 && document.lastBlock().length() <= 1)
        --count;
    return count;
}

void translateMemo(QTextDocument &document, const TLanguageFile &file, const QString &section,
                   const QString &prefix)
{
    // A sentinel instead of an empty default tells an absent key apart from a value that is
    // deliberately empty.
    static const QString Unset = QStringLiteral("fsdef");
    const int count = memoLineCount(document);
    for (int i = 0; i < count; ++i) {
        const QString value =
            file.ReadString(section, prefix + QStringLiteral("Lines[%1]").arg(i), Unset);
        if (value == Unset)
            continue;
        // Selecting from the block's start to its end replaces only that line's text and leaves
        // the other blocks in place.
        QTextCursor cursor(document.findBlockByNumber(i));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(value);
    }
}

QString itemValue(const TLanguageFile &file, const QString &section, const QString &prefix, int i)
{
    return file.ReadString(section, prefix + QStringLiteral("Items[%1]").arg(i), QString());
}

void translateComponent(QObject *component, const TLanguageFile &file, const QString &section)
{
    // Keys are fully qualified: object "btnOk" in section "MainForm" reads
    // "MainForm.btnOk.Caption" from section "MainForm".
    const QString prefix = section + u'.' + component->objectName() + u'.';
    const QString caption = file.ReadString(section, prefix + QStringLiteral("Caption"), QString());
    if (!caption.isEmpty())
        SetComponentStrProp(component, QStringLiteral("Caption"), caption);
    const QString hint = file.ReadString(section, prefix + QStringLiteral("Hint"), QString());
    if (!hint.isEmpty())
        SetComponentStrProp(component, QStringLiteral("Hint"), hint);

    // QPlainTextEdit and QTextEdit are tested separately because neither inherits the other. Lines
    // and items are only replaced up to the count the widget already holds, so a translation
    // cannot add any.
    if (auto *memo = qobject_cast<QPlainTextEdit *>(component)) {
        translateMemo(*memo->document(), file, section, prefix);
    } else if (auto *memo = qobject_cast<QTextEdit *>(component)) {
        translateMemo(*memo->document(), file, section, prefix);
    } else if (auto *combo = qobject_cast<QComboBox *>(component)) {
        const int count = combo->count();
        for (int i = 0; i < count; ++i) {
            const QString value = itemValue(file, section, prefix, i);
            if (!value.isEmpty())
                combo->setItemText(i, value);
        }
    } else if (auto *list = qobject_cast<QListWidget *>(component)) {
        const int count = list->count();
        for (int i = 0; i < count; ++i) {
            const QString value = itemValue(file, section, prefix, i);
            if (!value.isEmpty())
                list->item(i)->setText(value);
        }
    }
}

} // namespace

void SetComponentStrProp(QObject *component, const QString &propName, const QString &value)
{
    // Returning before the table lookup lets callers pass a lookup's empty default straight
    // through.
    if (!component || value.isEmpty())
        return;
    const QMetaObject *meta = component->metaObject();
    for (const TextProperty &row : TextProperties) {
        if (propName.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0
            && meta->inherits(row.cls)) {
            component->setProperty(row.qtProperty, value);
            return;
        }
    }
}

void TranslateForms(const QList<QWidget *> &forms, const TLanguageFile &file)
{
    for (QWidget *form : forms) {
        if (!form)
            continue;
        // The form's object name is its section, and its window title is read from
        // "<name>.Caption" in that section.
        const QString section = form->objectName();
        const QString title =
            file.ReadString(section, section + QStringLiteral(".Caption"), QString());
        if (!title.isEmpty())
            form->setWindowTitle(title);
        QList<QObject *> components;
        collectComponents(form, components);
        for (QObject *component : components)
            translateComponent(component, file, section);
    }
}
