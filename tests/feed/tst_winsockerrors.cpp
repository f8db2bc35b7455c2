#include "feed/WinsockErrors.h"

#include <QtTest>

#include <cerrno>

class TestWinsockErrors : public QObject {
    Q_OBJECT

private slots:
    void mapsErrnoToCode_data();
    void mapsErrnoToCode();
    void textOfCode_data();
    void textOfCode();
    void everyMappedErrnoHasItsOwnText();
};

void TestWinsockErrors::mapsErrnoToCode_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("EINTR") << EINTR << 10004 << "Interrupted system call";
    QTest::newRow("EBADF") << EBADF << 10009 << "Bad file number";
    QTest::newRow("EACCES") << EACCES << 10013 << "Permission denied";
    QTest::newRow("EPERM") << EPERM << 10013 << "Permission denied";
    QTest::newRow("EMFILE") << EMFILE << 10024 << "Too many open files";
    QTest::newRow("ENFILE") << ENFILE << 10024 << "Too many open files";
    QTest::newRow("EAGAIN") << EAGAIN << 10035 << "Operation would block";
    QTest::newRow("EWOULDBLOCK") << EWOULDBLOCK << 10035 << "Operation would block";
    QTest::newRow("EMSGSIZE") << EMSGSIZE << 10040 << "Message too long";
    QTest::newRow("EOPNOTSUPP") << EOPNOTSUPP << 10045 << "Operation not supported on socket";
    QTest::newRow("EADDRINUSE") << EADDRINUSE << 10048 << "Address already in use";
    QTest::newRow("EADDRNOTAVAIL") << EADDRNOTAVAIL << 10049 << "Can't assign requested address";
    QTest::newRow("ENOBUFS") << ENOBUFS << 10055 << "No buffer space available";
    QTest::newRow("ENOMEM") << ENOMEM << 10055 << "No buffer space available";
    QTest::newRow("ETOOMANYREFS") << ETOOMANYREFS << 10059 << "Too many references:can't splice";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 10063 << "File name is too long";
    QTest::newRow("EUSERS") << EUSERS << 10068 << "Too many users";
    QTest::newRow("EREMOTE") << EREMOTE << 10071 << "Too many levels of remote in path";
    QTest::newRow("unmapped EIO") << EIO << 0 << "Not a Winsock error";
    QTest::newRow("no error") << 0 << 0 << "Not a Winsock error";
}

void TestWinsockErrors::mapsErrnoToCode()
{
    QFETCH(int, error);
    QFETCH(int, code);
    QFETCH(QString, text);

    QCOMPARE(feed::WinsockCodeFromErrno(error), code);
    QCOMPARE(QString::fromStdString(std::string(feed::WinsockErrorText(code))), text);
}

void TestWinsockErrors::textOfCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("first") << 10004 << "Interrupted system call";
    QTest::newRow("without an errno") << 10067 << "Too many processes";
    QTest::newRow("10091") << 10091 << "Network subsystem is unusable";
    QTest::newRow("10092") << 10092 << "Winsock DLL cannot support this application";
    QTest::newRow("not initialised") << 10093 << "Winsock not initialized";
    QTest::newRow("11001") << 11001 << "Host not found";
    QTest::newRow("11002") << 11002 << "Non authoritative - host not found";
    QTest::newRow("11003") << 11003 << "Non recoverable error";
    QTest::newRow("last") << 11004 << "Valid name, no data record of requested type";
    QTest::newRow("zero") << 0 << "Not a Winsock error";
    QTest::newRow("gap in the table") << 10010 << "Not a Winsock error";
    QTest::newRow("below the table") << 10003 << "Not a Winsock error";
    QTest::newRow("above the table") << 11005 << "Not a Winsock error";
    QTest::newRow("negative") << -1 << "Not a Winsock error";
}

void TestWinsockErrors::textOfCode()
{
    QFETCH(int, code);
    QFETCH(QString, text);

    QCOMPARE(QString::fromStdString(std::string(feed::WinsockErrorText(code))), text);
}

void TestWinsockErrors::everyMappedErrnoHasItsOwnText()
{
    // A code typed wrong in the errno table would fall through to the catch-all text.
    for (int error = 1; error < 200; ++error) {
        const int code = feed::WinsockCodeFromErrno(error);
        if (code == 0)
            continue;
        QVERIFY2(feed::WinsockErrorText(code) != "Not a Winsock error",
                 qPrintable(QStringLiteral("errno %1 -> %2").arg(error).arg(code)));
    }
}

QTEST_APPLESS_MAIN(TestWinsockErrors)
#include "tst_winsockerrors.moc"
