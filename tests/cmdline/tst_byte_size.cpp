// Sizes as the command lines and the settings read them.

#include "cmdline/ByteSize.h"

#include <QTest>

class ByteSizeTest : public QObject {
    Q_OBJECT

private slots:
    void byteSizes_data();
    void byteSizes();
};

void ByteSizeTest::byteSizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qulonglong>("bytes"); // 0: refused
    QTest::newRow("bytes") << "1048576" << 1048576ull;
    QTest::newRow("kibibytes") << "64K" << 65536ull;
    QTest::newRow("mebibytes, lower case, B") << "500mb" << (500ull << 20);
    QTest::newRow("gibibytes") << "1G" << (1ull << 30);
    QTest::newRow("tebibytes") << "2T" << (2ull << 40);
    QTest::newRow("overflow") << "99999999999T" << 0ull;
    QTest::newRow("negative") << "-1G" << 0ull;
    QTest::newRow("unit only") << "G" << 0ull;
}

void ByteSizeTest::byteSizes()
{
    QFETCH(QString, text);
    QFETCH(qulonglong, bytes);
    QCOMPARE(cmdline::ParseByteSize(text).value_or(0), bytes);
}

QTEST_GUILESS_MAIN(ByteSizeTest)
#include "tst_byte_size.moc"
