/*
 * Decides from argv[1] alone whether the program was asked for help or its version, and builds the
 * fixed texts printed for each.
 */
#include "app/usage.h"

#include "base/version.h"

#include <cstring>

TInfoRequest InfoRequest(int argc, const char *const *argv)
{
    // argv[0] is the program itself, so with fewer than two entries there is nothing to test.
    if (argc < 2)
        return TInfoRequest::None;
    // Only an exact, case-sensitive match counts, and later arguments are ignored: "--help
    // --version" gives Help.
    if (std::strcmp(argv[1], "--help") == 0)
        return TInfoRequest::Help;
    if (std::strcmp(argv[1], "--version") == 0)
        return TInfoRequest::Version;
    return TInfoRequest::None;
}

QByteArray UsageText()
{
    return "Usage: qvora [command] [/x] [/h<window>]\n"
           "       qvora --help | --version\n"
           "\n"
           "Manages the mods of the game installed in the working folder. Without a command it\n"
           "opens the main window; started outside a game folder (the home folder, the root\n"
           "folder, Desktop, Downloads, ...) it asks for the game folder first.\n"
           "\n"
           "Commands (for scripts; the result is printed on standard output):\n"
           "  /l <profile>   activate the mods the mod profile lists\n"
           "  /s <profile>   save the activated mods to the mod profile\n"
           "  /e <mod>...    activate the named mods\n"
           "  /d <mod>...    deactivate the named mods\n"
           "  /da            deactivate every mod\n"
           "  /x             close the program after the command\n"
           "  /h<window>     report the result to that window\n"
           "  --help         print this text\n"
           "  --version      print the version\n"
           "\n"
           "Without a display set QT_QPA_PLATFORM=offscreen. See qvora(1).\n";
}

QByteArray VersionText()
{
    // The version macros are joined into one line ending in "\n", as the header promises for both
    // texts.
    return QByteArray("qvora ") + QVORA_VERSION + " (file version " + QVORA_FILE_VERSION + ", release " +
           QVORA_RELEASE + ")\n";
}
