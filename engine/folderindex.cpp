#include "engine/folderindex.h"

#include "platform/fileops.h"

TListedFolder &TFolderIndex::Find(const QString &relative)
{
    const QString key = relative.toCaseFolded();
    if (const auto it = FFolders.find(key); it != FFolders.end())
        return it->second;
    const qsizetype cut = relative.lastIndexOf(u'/', relative.size() - 2) + 1;
    TListedFolder &parent = Find(relative.left(cut));
    const QString name = relative.mid(cut, relative.size() - cut - 1);
    TListedFolder folder;
    if (parent.Missing) {
        folder.Path = parent.Path + name + u'/';
        folder.Missing = true;
    } else if (!parent.WasCreated() && fileops::entryExists(parent.Path + name)) {
        // Standing there as spelled: no listing needed, and a folder that may be searched but
        // not listed is not taken for missing.
        folder.Path = parent.Path + name + u'/';
    } else {
        const QString actual = parent.Names().resolve(name);
        folder.Path = parent.Path + actual + u'/';
        folder.Missing = !parent.Names().contains(actual);
    }
    return FFolders.emplace(key, std::move(folder)).first->second;
}

void TFolderIndex::Clear()
{
    FFolders.clear();
    FFolders[QString()].Path = FBase;
}
