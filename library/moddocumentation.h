#pragma once
// A mod's documentation, as the main window shows it: the files of its pop-up menu entries
// and the text of its tool tip.
#include <QString>
#include <QStringList>

// The mod's documentation folder (its "documentation" sub-folder, matched without regard to
// case, as mods made on Windows spell it in any case).
QString DocumentationFolder(const QString &modFolder);
// The names of the files (no folders) in the documentation folder, in the order the file
// system gives them.
QStringList DocumentationFiles(const QString &modFolder);

// Inserts a CR LF after the last blank, hyphen or tab that keeps a line within maxColumns
// characters. A longer word stays whole; text between quotation marks (single or double) is
// never broken; an existing line end starts a new line.
QString WrapText(const QString &text, int maxColumns = 80);

// The tool tip of a mod: the beginning of its documentation file (the first "*.qvora" file
// of its documentation folder, else of its own folder), each line word-wrapped, at most 255
// characters: a longer text is cut at its last blank within the first 254 characters (or at
// the 254th character when it has none there) and ends with "...". Empty when the mod has
// no documentation file or the file cannot be read.
QString ModToolTip(const QString &modFolder);
