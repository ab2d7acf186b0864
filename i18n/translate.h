#pragma once
// Applies the language file's window sections to windows (captions, hints, memo lines, items).
#include "i18n/xl8.h"
#include <QList>
#include <QObject>
#include <QString>

class QWidget;

void TranslateForms(const QList<QWidget *> &forms, const TLanguageFile &file);
// Sets "Caption" or "Hint" through the per-class table of text properties; a component
// without such a property, or an empty value, is skipped silently.
void SetComponentStrProp(QObject *component, const QString &propName, const QString &value);
