// What the fuzz targets in fuzz/ found, kept as ordinary cases: the input
// that made a reader go wrong, and the behaviour it has now. The seed inputs
// of the targets are read as well, so that a fix never refuses a good file.

#include "compoundfile.h"
#include "reliabilitytally.h"
#include "workbookreader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void put(QByteArray &d, qsizetype at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        d[at + i] = char((value >> (8 * i)) & 0xFF);
}

// A compound file of three 512-byte blocks: the header, the allocation table
// in sector 0, the directory in sector 1 with one entry whose name length is
// nameLength.
QByteArray compoundFile(quint32 nameLength)
{
    QByteArray d(3 * 512, '\0');
    d.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put(d, 0x18, 0x3E, 2);
    put(d, 0x1A, 3, 2);
    put(d, 0x1C, 0xFFFE, 2);
    put(d, 0x1E, 9, 2);
    put(d, 0x20, 6, 2);
    put(d, 0x2C, 1, 4); // one allocation table sector
    put(d, 0x30, 1, 4); // the directory starts in sector 1
    put(d, 0x38, 4096, 4);
    put(d, 0x3C, 0xFFFFFFFE, 4);
    put(d, 0x44, 0xFFFFFFFE, 4);
    put(d, 0x4C, 0, 4); // the table is sector 0
    for (int i = 1; i < 109; ++i)
        put(d, 0x4C + 4 * i, 0xFFFFFFFF, 4);
    const qsizetype fat = 512;
    put(d, fat, 0xFFFFFFFD, 4); // sector 0 holds the table
    put(d, fat + 4, 0xFFFFFFFE, 4); // sector 1 ends the directory
    for (int i = 2; i < 128; ++i)
        put(d, fat + 4 * i, 0xFFFFFFFF, 4);
    const qsizetype dir = 1024;
    const QString root = QStringLiteral("Root Entry");
    for (int i = 0; i < root.size(); ++i)
        put(d, dir + 2 * i, root.at(i).unicode(), 2);
    put(d, dir + 0x40, nameLength, 2);
    d[dir + 0x42] = 5; // the root storage
    put(d, dir + 0x74, 0xFFFFFFFE, 4);
    return d;
}

} // namespace

class TestFuzzFindings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ReliabilityTally m_tally;

    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(content);
        return path;
    }

    // A file of the workbook target's seeds.
    static QString seed(const QString &file)
    {
        const QString src = qEnvironmentVariable("HETONG_TEST_SRC");
        if (src.isEmpty())
            qFatal("HETONG_TEST_SRC is not set");
        return src + QStringLiteral("/fuzz/corpus/workbook/") + file;
    }

private Q_SLOTS:
    void cleanupTestCase() { m_tally.record(QStringLiteral("tst_fuzzfindings")); }

    // FreeXL converted a directory entry's name with the length the entry
    // claims, reading up to 64 KB past the 64-byte name. Such files are
    // refused before FreeXL sees them.
    void directoryNameLongerThanItsField_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("refusedByCheck");
        QTest::newRow("65535 bytes") << compoundFile(0xFFFF) << true;
        QTest::newRow("66 bytes") << compoundFile(66) << true;
        QTest::newRow("64 bytes") << compoundFile(64) << false;
        QByteArray noTable = compoundFile(22);
        put(noTable, 0x2C, 0, 4);
        QTest::newRow("no allocation table") << noTable << true;
        QByteArray loop = compoundFile(22);
        put(loop, 512 + 4, 1, 4); // the directory sector follows itself
        QTest::newRow("directory chain in a loop") << loop << true;
        QByteArray outside = compoundFile(22);
        put(outside, 0x30, 7, 4);
        QTest::newRow("directory outside the file") << outside << true;
        QTest::newRow("header only") << compoundFile(22).left(512) << true;
    }
    void directoryNameLongerThanItsField()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, refusedByCheck);
        ++m_tally.badInputs;
        QCOMPARE(!CompoundFile::problem(content).isEmpty(), refusedByCheck);

        const QString path = write(QStringLiteral("finding.xls"), content);
        WorkbookReader book;
        QVERIFY(!book.open(path));
        QVERIFY2(book.errorString().startsWith(QStringLiteral("无法读取Excel文件")),
                 qPrintable(book.errorString()));
        QCOMPARE(book.rowCount(), 0);
    }

    // Workbook records FreeXL takes on trust (files the fuzzer wrote): a sheet
    // with two DIMENSIONS records made it free the sheet's cells twice, also
    // when the workbook stream's chain breaks off, which it reads past; a
    // FORMAT text, or a shared text, longer than its record made it copy past
    // the record; a stream claiming gigabytes made it allocate them, also
    // the root entry's whatever type it claims. All are
    // refused before FreeXL sees them.
    void freeXLFaultsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("two DIMENSIONS records") << "freexl-double-free.xls";
        QTest::newRow("and a broken chain") << "freexl-double-free-2.xls";
        QTest::newRow("FORMAT text past its record") << "freexl-format-overflow.xls";
        QTest::newRow("stream larger than the file") << "freexl-huge-stream.xls";
        QTest::newRow("root of no known type larger than the file") << "freexl-huge-root.xls";
        QTest::newRow("shared text past its record") << "freexl-sst-overflow.xls";
        QTest::newRow("workbook name longer than its NUL") << "freexl-name-length.xls";
    }
    void freeXLFaultsRefused()
    {
        QFETCH(QString, file);
        ++m_tally.badInputs;
        QFile in(seed(file));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray content = in.readAll();
        QVERIFY(!CompoundFile::problem(content).isEmpty());

        const QString path = write(QStringLiteral("finding.xls"), content);
        WorkbookReader book;
        QVERIFY(!book.open(path));
        QVERIFY2(
            book.errorString().endsWith(QStringLiteral("文件已损坏，或不是Excel 97-2003工作簿。")),
            qPrintable(book.errorString()));
        QCOMPARE(book.rowCount(), 0);
    }

    // A zip entry that ends before the size its header claims: the reader
    // waited for the rest for ever. It now ends with a message.
    void cutShortZipEntryEnds()
    {
        ++m_tally.badInputs;
        WorkbookReader book;
        QVERIFY(!book.open(seed(QStringLiteral("xlsx-entry-cut-short.xlsx"))));
        QVERIFY(!book.errorString().isEmpty());
        QCOMPARE(book.rowCount(), 0);
    }

    // The seeds of the workbook target are good workbooks and stay readable.
    void seedWorkbooksRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << "small.xls";
        // A workbook stream small enough to live in the mini stream.
        QTest::newRow("xls, mini stream") << "small-ministream.xls";
        QTest::newRow("xlsx") << "small.xlsx";
    }
    void seedWorkbooksRead()
    {
        QFETCH(QString, file);
        WorkbookReader book;
        QVERIFY2(book.open(seed(file)), qPrintable(book.errorString()));
        QVERIFY(CompoundFile::problem(QByteArray()).size() > 0);
        QCOMPARE(book.cell(1, 0), QStringLiteral("钢管"));
        QCOMPARE(book.cell(1, 1), QStringLiteral("Φ20"));
        QCOMPARE(book.cell(1, 2), QStringLiteral("12.5"));
        QCOMPARE(book.cell(1, 3), QStringLiteral("2024-03-05"));
    }
};

QTEST_GUILESS_MAIN(TestFuzzFindings)
#include "tst_fuzzfindings.moc"
