// The yardstick of bench_headless.sh: a program that only starts a QCoreApplication and ends.
#include <QCoreApplication>

int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    return 0;
}
