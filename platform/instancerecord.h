#pragma once
// The instance record: 8 bytes in shared memory, little-endian (process id of the instance that
// registered last, signed count of registered instances), named after the executable's path
// and the game folder so that one installed program serves many games independently.
#include <QString>
#include <QtGlobal>

namespace instancerecord {

// The executable's path and the game folder with every "/" removed, case kept, followed by
// the user id and a hash of the exact pair: stripping "/" alone would give "/g/ab" and
// "/g/a/b" the same name. The readable part is shortened so that the name fits the system's
// limit for a name.
QString blockName(const QString &exePath, const QString &gameFolder);
// Full path of the local socket on which the instance of that block receives command lines:
// in the user's private runtime folder when there is one, else in the temporary folder.
QString socketPath(const QString &blockName);
// True when a process with that id exists (a zombie included). Ids of 0 and below never do.
bool processAlive(qint64 pid);
qint64 currentProcessId();
// True when a block of that name exists.
bool exists(const QString &blockName);

} // namespace instancerecord

// The block opened by name (created, zero-filled, when absent) and locked against other
// processes for the object's lifetime, so that reading and updating it is one step.
class InstanceRecord {
public:
    // Raises QvoraError naming the block when it cannot be created, opened or mapped.
    explicit InstanceRecord(const QString &blockName);
    ~InstanceRecord();
    InstanceRecord(const InstanceRecord &) = delete;
    InstanceRecord &operator=(const InstanceRecord &) = delete;

    quint32 id() const;
    qint32 count() const;
    void setId(quint32 id);
    void setCount(qint32 count);
    // Removes the name; a later open creates a new, empty block. Raises QvoraError on failure.
    void unlink();

private:
    QString FName;
    int FHandle = -1;
    uchar *FView = nullptr;
};
