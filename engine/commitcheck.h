#pragma once
// The check of a commit list (commitlist.h) left by an interrupted command, before the next
// start folds it into the activation record: the list is only a claim, and each of its mods
// must stand on the disk as the list leaves it, so a list that was edited, planted or left
// from another state of the mods folder cannot strand a mod or an original.
#include "engine/commitlist.h"
#include "engine/folders.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What folding a list into the record leaves that the disk has to bear out.
struct TFoldedRecord {
    QStringList Activated; // the activated list after the fold
    // Each mod the list names with an activated mod the list leaves alone that the record
    // shows as having overwritten it.
    QList<QPair<QString, QString>> StillOverwritten;
};

// Raises QvoraError naming listPath when the fold cannot stand: a mod left activated without
// its folder, install log or install facts; a mod left deactivated whose install log still
// stands; a mod changed while a mod the list leaves alone still overwrites it; an overwrite
// claimed of a mod not activated before the claimant, or that the two install logs do not show
// (they name no common game path). underway is the mod of the enable or disable that the
// journal shows under way (its install log may stand or not), or empty.
void CheckCommitFold(const TModFolders &folders, const QString &listPath, const TCommitEffect &effect,
                     const TFoldedRecord &folded, const QString &underway);
