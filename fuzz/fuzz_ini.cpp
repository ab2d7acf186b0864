// The private-profile INI reader on any bytes: the settings file, the activation record and a
// downloaded version file all come through it.
#include "platform/inidocument.h"
#include "platform/textfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IniDocument doc(QStringLiteral("fuzz.ini"), textfile::splitLines(textfile::decode(bytes)));
    for (const QString &section : {QStringLiteral("MODS"), QStringLiteral("DEPENDANCIES"), QStringLiteral("FORM SIZE")}) {
        for (const QString &key : doc.keys(section))
            (void)doc.value(section, key);
        (void)doc.entries(section);
    }
    doc.setValue(QStringLiteral("MODS"), QStringLiteral("x"), QStringLiteral("1"));
    doc.removeKey(QStringLiteral("DEPENDANCIES"), QStringLiteral("x"));
    doc.replaceSection(QStringLiteral("MODS"), {{QStringLiteral("a"), QStringLiteral("1")}});
    doc.removeSection(QStringLiteral("FORM SIZE"));
    return 0;
}
