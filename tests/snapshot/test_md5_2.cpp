/*
 * Tests StreamDigest and DigestToHex. Digests of known content are checked against fixed values,
 * and reading a file must give the same digest as reading a buffer. Progress is reported once per
 * block, starting from the beginning of the stream. A null stream writes nothing, and a stream
 * that ends before its stated size raises an error.
 */
#include "base/error.h"
#include "snapshot/md5_2.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QTest>

namespace {

// Bytes that differ from block to block, so a lost or repeated block changes the digest.
QByteArray Pattern(qsizetype size)
{
    // Byte i is (i*31+7) mod 256: i=0 gives 7, i=1 gives 38. The values repeat every 256 bytes,
    // and 65,535 is not a multiple of 256, so consecutive 65,535-byte blocks start at different
    // points in the cycle.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + 7) & 0xFF);
    return bytes;
}

QString HexOf(const QByteArray &content)
{
    // The digest of any content is found by reading it from an in-memory buffer with no progress
    // callback.
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    TDigest digest{};
    StreamDigest(&buffer, {}, digest);
    return DigestToHex(digest);
}

// A stream that claims more bytes than it holds, as a file cut short while it is read.
class TShrunkStream : public QBuffer {
public:
    // The reported size is 10 bytes more than the data. The reader therefore runs out of bytes
    // before it reaches the size it was told.
    qint64 size() const override { return QBuffer::size() + 10; }
};

} // namespace

class TestMd5 : public QObject {
    Q_OBJECT

private slots:
    void knownDigests_data();
    void knownDigests();
    void fileDigestEqualsBufferDigest();
    void readsFromStartAndReportsBlocks_data();
    void readsFromStartAndReportsBlocks();
    void noStreamLeavesResult();
    void hexIsLowerCaseHighNibbleFirst();
    void shortReadIsAnError();
};

void TestMd5::knownDigests_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("md5");
    // Values from md5sum of the same bytes.
    QTest::newRow("empty") << QByteArray() << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("a") << QByteArray("a") << "0cc175b9c0f1b6a831c399e269772661";
    QTest::newRow("1 byte") << Pattern(1) << "89e74e640b8c46257a29de0616794d5d";
    QTest::newRow("65,535 bytes") << Pattern(65535) << "457c4b265a54d8d085df00039cbc4b02";
    QTest::newRow("65,536 bytes") << Pattern(65536) << "f19c01fa0371e3c9070b45a85c696c48";
    QTest::newRow("1 MiB + 1 bytes") << Pattern(1024 * 1024 + 1) << "b68260e9a33f6d74165da80734481246";
}

void TestMd5::knownDigests()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, md5);
    QCOMPARE(HexOf(content), md5);
}

void TestMd5::fileDigestEqualsBufferDigest()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/file.bin";
    WriteBytes(path, Pattern(200000));
    QFile file(path);
    // The file is opened Unbuffered, so the digest comes from reads on the file itself.
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    TDigest digest{};
    StreamDigest(&file, {}, digest);
    QCOMPARE(DigestToHex(digest), HexOf(Pattern(200000)));
}

void TestMd5::readsFromStartAndReportsBlocks_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QList<qint64>>("positions");
    QTest::newRow("empty: no block") << qsizetype(0) << QList<qint64>{};
    // Each position is the number of bytes read after that block. For 140,000 bytes, two full
    // blocks end at 131,070, and a third block of 8,930 bytes ends at 140,000.
    QTest::newRow("65,535: one block") << qsizetype(65535) << QList<qint64>{65535};
    QTest::newRow("65,536: a block and a byte") << qsizetype(65536) << QList<qint64>{65535, 65536};
    QTest::newRow("140,000: three blocks") << qsizetype(140000) << QList<qint64>{65535, 131070, 140000};
}

void TestMd5::readsFromStartAndReportsBlocks()
{
    QFETCH(qsizetype, size);
    QFETCH(QList<qint64>, positions);
    QBuffer buffer;
    buffer.setData(Pattern(size));
    buffer.open(QIODevice::ReadOnly);
    // The buffer is left at its middle. The positions and digest must still cover the whole
    // content, so StreamDigest reads from the start.
    buffer.seek(size / 2);
    QList<qint64> seen;
    qint64 lastBlock = 0;
    TDigest digest{};
    StreamDigest(&buffer,
                 [&](qint64 block, qint64 position, qint64 total) {
                     // Blocks are numbered from 1 without gaps, and total is the full size of the
                     // stream.
                     QCOMPARE(block, lastBlock + 1);
                     QCOMPARE(total, qint64(size));
                     lastBlock = block;
                     seen.append(position);
                 },
                 digest);
    QCOMPARE(seen, positions);
    QCOMPARE(DigestToHex(digest), HexOf(Pattern(size)));
}

void TestMd5::noStreamLeavesResult()
{
    TDigest digest;
    digest.fill(0xAB);
    // Without a stream, StreamDigest returns and leaves the result exactly as it was.
    StreamDigest(nullptr, {}, digest);
    TDigest untouched;
    untouched.fill(0xAB);
    QCOMPARE(digest, untouched);
}

void TestMd5::hexIsLowerCaseHighNibbleFirst()
{
    const TDigest digest{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                         0xF0, 0x0F, 0x10, 0x00, 0xFF, 0x7A, 0xA7, 0x5C};
    // Each byte becomes two lowercase hex digits, with the high nibble first: 0xAB gives "ab" and
    // 0x0F gives "0f".
    QCOMPARE(DigestToHex(digest), QString("0123456789abcdeff00f1000ff7aa75c"));
}

void TestMd5::shortReadIsAnError()
{
    TShrunkStream stream;
    stream.setData(Pattern(100));
    stream.open(QIODevice::ReadOnly);
    TDigest digest{};
    // ErrorOf catches the error the call raises. Its text must say that the stream became shorter.
    const auto error = ErrorOf([&] { StreamDigest(&stream, {}, digest); });
    QVERIFY(error);
    QVERIFY2(error->contains("became shorter"), qPrintable(*error));
}

QTEST_GUILESS_MAIN(TestMd5)
#include "test_md5_2.moc"
