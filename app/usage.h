#pragma once
// The answers to "--help" and "--version", the conventions of a command-line program. They
// are given before anything else (no display, no running instance needed) and are never
// forwarded; the command line for scripts keeps its slash switches (commandline.h).
#include <QByteArray>

// What the first argument asks for when it is "--help" or "--version"; nothing otherwise.
enum class TInfoRequest { None, Help, Version };
TInfoRequest InfoRequest(int argc, const char *const *argv);

// The texts printed on standard output, each ending in a line break.
QByteArray UsageText();
QByteArray VersionText();
