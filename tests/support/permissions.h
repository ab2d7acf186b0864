#pragma once
// File permissions as an ordinary user meets them, also when the tests run as root: while an
// object of this class lives, the calling thread works without the capabilities that let it
// read, write and search whatever the permission bits say (threads it starts meanwhile inherit
// that). For a user without those capabilities it changes nothing. A test still checks that a
// locked file or folder is refused to it (OpensFor), and skips when it is not.
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class TPermissionsEnforced {
public:
    TPermissionsEnforced()
    {
        if (syscall(SYS_capget, &FHeader, FSaved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        FDropped = syscall(SYS_capset, &FHeader, reduced) == 0;
    }
    ~TPermissionsEnforced()
    {
        if (FDropped)
            syscall(SYS_capset, &FHeader, FSaved);
    }
    TPermissionsEnforced(const TPermissionsEnforced &) = delete;

    // Whether this thread may open path with the open(2) flags (O_RDONLY | O_DIRECTORY for a
    // folder to list, O_WRONLY for a file to write). Qt's permission queries ask access(2),
    // which grants root everything whatever its effective capabilities.
    static bool OpensFor(const QString &path, int flags)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }
    TPermissionsEnforced &operator=(const TPermissionsEnforced &) = delete;

private:
    __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct FSaved[2] = {};
    bool FDropped = false;
};
