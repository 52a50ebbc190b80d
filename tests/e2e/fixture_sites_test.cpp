// The fixture site server that browser tests and screenshots stand on:
// answers by host, generated pages for any other host, proxy-style request
// lines, posted forms, and no way out of its sites folder.

#include <QTcpSocket>
#include <QtTest>

#include "fixture_sites.h"

namespace {

// Sends one raw request and returns the whole answer.
QByteArray exchange(const QByteArray& request) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(qingli::test::fixtureSites()->port()));
    if (!socket.waitForConnected(5000)) return "no connection";
    socket.write(request);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000)) {
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

QByteArray get(const QByteArray& target, const QByteArray& host) {
    return exchange("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
}

}  // namespace

class FixtureSitesTest : public QObject {
    Q_OBJECT

private slots:
    void answersByHost_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("contains");
        QTest::newRow("site index") << QByteArray("/") << QByteArray("idioms.test") << QByteArray("200")
                                    << QStringLiteral("<title>老引擎写法</title>");
        QTest::newRow("host with port, any case") << QByteArray("/popup.html") << QByteArray("Idioms.TEST:80")
                                                  << QByteArray("200") << QStringLiteral("<title>弹出窗口</title>");
        QTest::newRow("proxy-style line") << QByteArray("http://idioms.test/popup.html") << QByteArray("idioms.test")
                                          << QByteArray("200") << QStringLiteral("弹出窗口");
        QTest::newRow("any other host") << QByteArray("/login.php?a=1") << QByteArray("www.kaixin001.com")
                                        << QByteArray("200") << QStringLiteral("<title>www.kaixin001.com</title>");
        QTest::newRow("missing file of a site") << QByteArray("/nosuch.html") << QByteArray("idioms.test")
                                                << QByteArray("404") << QStringLiteral("404 idioms.test");
        QTest::newRow("no way up") << QByteArray("/../site_server.cpp") << QByteArray("idioms.test")
                                   << QByteArray("") << QStringLiteral("");
        QTest::newRow("no way up, encoded") << QByteArray("/%2e%2e/site_server.cpp") << QByteArray("idioms.test")
                                            << QByteArray("") << QStringLiteral("");
        QTest::newRow("hostile host name") << QByteArray("/") << QByteArray("../../etc")
                                           << QByteArray("200") << QStringLiteral("<title>site</title>");
    }

    void answersByHost() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, status);
        QFETCH(QString, contains);
        const QByteArray answer = get(target, host);
        const QByteArray statusLine = answer.left(answer.indexOf("\r\n"));
        if (status.isEmpty()) {
            QVERIFY2(!statusLine.contains(" 200 "), statusLine.constData());
            QVERIFY(!answer.contains("SiteServer"));  // the source file never leaks
        } else {
            QVERIFY2(statusLine.contains(" " + status + " "), statusLine.constData());
            QVERIFY2(QString::fromUtf8(answer).contains(contains), answer.constData());
        }
    }

    void postedFieldsAndRequestLog() {
        const QByteArray body = "username=%E5%BC%A0%E4%B8%89&password=a%26b";
        const QByteArray answer = exchange("POST /posted HTTP/1.1\r\nHost: idioms.test\r\nConnection: close\r\n"
                                           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                           QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QVERIFY(QString::fromUtf8(answer).contains(QStringLiteral("<p>username=张三</p>")));
        QVERIFY(answer.contains("<p>password=a&amp;b</p>"));
        const QByteArray log = get("/__qingli/requests", "any.host");
        QVERIFY2(log.contains("POST idioms.test /posted " + body), log.constData());
    }
};

QINGLI_BROWSER_TEST_MAIN(FixtureSitesTest)
#include "fixture_sites_test.moc"
