/*
 * Reports what lstat sees at a path, turning a failed call into Missing or Unreadable and a
 * success into kind, size and nanosecond modification time through the stat overload.
 */
#include "platform/filestat.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace filestat {

Facts of(const QString &path)
{
    struct stat st;
    Facts facts;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            facts.Type = Facts::Unreadable;
            facts.Error = errno;
        }
        return facts;
    }
    return of(st);
}

Facts of(const struct stat &st)
{
    Facts facts;
    facts.Type = S_ISREG(st.st_mode) ? Facts::Regular : S_ISDIR(st.st_mode) ? Facts::Folder : Facts::Other;
    facts.Size = qint64(st.st_size);
    // Seconds 2 and nanoseconds 5 give 2000000005.
    facts.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return facts;
}

} // namespace filestat
