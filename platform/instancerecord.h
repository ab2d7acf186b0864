#pragma once
// The instance record: 8 bytes, little-endian (process id of the instance that registered
// last, signed count of registered instances), named after the executable's path and the game
// folder so that one installed program serves many games independently. It is a file in the
// user's private runtime folder, beside the local socket of the instance: a name in a shared
// folder could be taken first by another local user, who would then lock every start out or
// receive its command lines.
#include <QString>
#include <QtGlobal>

namespace instancerecord {

// The executable's path and the game folder with every "/" removed, case kept, followed by
// the user id and a hash of the exact pair: stripping "/" alone would give "/g/ab" and
// "/g/a/b" the same name. The readable part is shortened so that the name fits the system's
// limit for a name.
QString blockName(const QString &exePath, const QString &gameFolder);
// The folder for the record and the socket, which only this user can write: $XDG_RUNTIME_DIR
// when it is set, is a folder of this user's that nobody else may enter, and is short enough
// for a socket's path; else "qvora-<user id>" in the temporary folder ("/tmp" when that path
// is too long), created with mode 0700. Raises QvoraError when that folder exists but is a
// link, another user's, or open to others.
QString runtimeFolder();
// Full path of the record's file, and of the local socket on which the instance of that block
// receives command lines: short hashed names in runtimeFolder(), so that the socket's whole
// path stays within the system's limit however deep the folders are.
QString recordPath(const QString &blockName);
QString socketPath(const QString &blockName);
// True when a process with that id exists (a zombie included). Ids of 0 and below never do.
bool processAlive(qint64 pid);
qint64 currentProcessId();
// True when a record of that name exists.
bool exists(const QString &blockName);

} // namespace instancerecord

// The record opened by name (created, zero-filled, when absent) and locked against other
// processes for the object's lifetime, so that reading and updating it is one step.
class InstanceRecord {
public:
    // How long opening waits for another process's lock; a holder keeps it only while it
    // claims or releases the record, so a longer wait means that process hangs.
    static constexpr int LockTimeoutMs = 5000;
    // Raises QvoraError naming the file when it cannot be created, opened, locked within
    // LockTimeoutMs or mapped, or when it belongs to another user or is open to others.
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
    QString FPath;
    int FHandle = -1;
    uchar *FView = nullptr;
};
