// Writes a reproducible tree of random files for the command-line benchmark.
// Usage: bench_make_tree <folder> <files> <folders> <total MiB>
#include "support/gentree.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool filesOk = false, foldersOk = false, sizeOk = false;
    const int files = args.value(2).toInt(&filesOk);
    const int folders = args.value(3).toInt(&foldersOk);
    const qint64 mebibytes = args.value(4).toLongLong(&sizeOk);
    if (args.size() != 5 || !filesOk || !foldersOk || !sizeOk || files <= 0 || folders <= 0 || mebibytes < 0)
        Fail("usage: bench_make_tree <folder> <files> <folders> <total MiB>");
    GenerateTree(args.at(1), files, folders, mebibytes << 20);
    return 0;
}
