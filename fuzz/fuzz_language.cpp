// The language file's parser and message lookup on any bytes.
#include "i18n/format.h"
#include "i18n/xl8.h"
#include "platform/textfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    LanguageFile = std::make_shared<TLanguageFile>(TLanguageFile::Parse(textfile::decode(bytes)));
    for (const TLanguageSection &section : LanguageFile->Sections)
        for (const auto &entry : section.Entries)
            (void)LanguageFile->ReadString(section.Name, entry.first, QString());
    // Translated texts are format strings: filling them in must never fail either.
    const QString text = LookupMessage(QStringLiteral("Enabling %s..."), QStringLiteral("strEnablingMod"));
    (void)FormatMessage(text, {QStringLiteral("Mod")});
    (void)FormatMessage(LookupMessage(QStringLiteral("%0:s %1:s"), QStringLiteral("strCannotBeDisabled")),
                        {QStringLiteral("A"), QStringLiteral("B")});
    LanguageFile.reset();
    return 0;
}
