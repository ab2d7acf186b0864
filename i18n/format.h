#pragma once
// Fills message placeholders the way the message texts are written: "%s" and "%d" take the
// next argument, "%0:s" / "%1:d" take the argument at that index, "%%" is a percent sign.
// Texts come from translators, so a placeholder without an argument is left as it stands.
#include <QString>
#include <QVariant>
#include <QVariantList>

QString FormatMessage(const QString &format, const QVariantList &args);
