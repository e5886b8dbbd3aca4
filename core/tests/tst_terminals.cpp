/*
 * Checks the rules for a terminal row and the parsing of avahi-browse output, then runs real child
 * programs through NetworkComputers. The same sample text is parsed directly and also printed by a
 * child process, and both paths must give the same names. Results of a run arrive through the
 * finished signal, so those tests wait in an event loop before they read names().
 */
#include "core/Terminals.h"

#include <QSignalSpy>
#include <QtTest>

using namespace core::terminals;

class TstTerminals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkRow_data();
    void checkRow();
    void naimDefaultsToComp();
    void parseAvahi();
    void browserOutputIsRead();
    void browserTimeoutStopsIt();
    void missingBrowserGivesEmptyList();
};

void TstTerminals::checkRow_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("comp");
    QTest::addColumn<QString>("naim");
    QTest::addColumn<QString>("message");
    QTest::newRow("new unique row") << 0 << "GATE-3" << "" << "";
    QTest::newRow("empty computer") << 0 << "" << "Вход" << "Не указано имя компьютера!";
    QTest::newRow("blank computer") << 0 << "   " << "" << "Не указано имя компьютера!";
    QTest::newRow("same name other case") << 0 << "gate-1" << "" << "Этот компьютер уже закреплен за терминалом Проходная 1 !";
    // Code 9 matches neither stored row, so "ВАХТА" collides with "вахта" of row 2: case is
    // ignored beyond ASCII too.
    QTest::newRow("Cyrillic name other case") << 9 << "ВАХТА" << "" << "Этот компьютер уже закреплен за терминалом Вахта !";
    // Code 1 is the row that already holds GATE-1, so a row does not clash with itself.
    QTest::newRow("own row keeps its name") << 1 << "Gate-1" << "Проходная 1" << "";
    QTest::newRow("computer over 50") << 0 << QString(51, u'x') << "" << "Имя компьютера длиннее 50 символов!";
    QTest::newRow("display name over 50") << 0 << "PC" << QString(51, u'y') << "Наименование терминала длиннее 50 символов!";
    QTest::newRow("50 characters fit") << 0 << QString(50, u'x') << QString(50, u'y') << "";
}

void TstTerminals::checkRow()
{
    QFETCH(int, code);
    QFETCH(QString, comp);
    QFETCH(QString, naim);
    QFETCH(QString, message);
    const QList<TerminalName> rows = {{1, u"GATE-1"_qs, u"Проходная 1"_qs}, {2, u"вахта"_qs, u"Вахта"_qs}};
    // Qualified because the slot of the same name hides the function inside this class.
    QCOMPARE(core::terminals::checkRow(code, comp, naim, rows), message);
}

void TstTerminals::naimDefaultsToComp()
{
    QCOMPARE(naimToStore(u"GATE-2"_qs, QString()), u"GATE-2"_qs);
    QCOMPARE(naimToStore(u"GATE-2"_qs, u"Склад"_qs), u"Склад"_qs);
}

// Three names come out of seven lines: the "+" line has no host field, "Gate1.local" repeats gate1
// in another case, "broken" is cut short and the _ssh line in "local" has an empty host.
// "builder.corp.lan" gives "builder".
static const QByteArray kSample =
    "+;eth0;IPv4;gate1 [52:54:00:12:34:56];_workstation._tcp;local\n"
    "=;eth0;IPv4;gate1 [52:54:00:12:34:56];_workstation._tcp;local;gate1.local;192.168.1.10;9;\n"
    "=;eth0;IPv6;gate1 [52:54:00:12:34:56];_workstation._tcp;local;Gate1.local;fe80::1;9;\n"
    "=;eth0;IPv4;Office printer;_ipp._tcp;local;printer-2.local;192.168.1.20;631;\"txtvers=1\"\n"
    "=;eth0;IPv4;broken\n"
    "=;eth0;IPv4;x;_ssh._tcp;local;;192.168.1.30;22;\n"
    "=;eth0;IPv4;other;_ssh._tcp;corp.lan;builder.corp.lan;10.0.0.2;22;\n";

void TstTerminals::parseAvahi()
{
    QCOMPARE(parseAvahiBrowse(kSample), (QStringList{u"gate1"_qs, u"printer-2"_qs, u"builder"_qs}));
    QCOMPARE(parseAvahiBrowse(QByteArray()), QStringList());
}

void TstTerminals::browserOutputIsRead()
{
    const QString printf = QStandardPaths::findExecutable(u"printf"_qs);
    if (printf.isEmpty())
        QSKIP("no printf program");
    NetworkComputers net;
    QSignalSpy spy(&net, &NetworkComputers::finished);
    // The sample is printf's format string, so line ends become \n escapes and any percent sign is
    // doubled to print as itself.
    net.start(5000, printf, {QString::fromUtf8(kSample).replace(u'\n', u"\\n"_qs).replace(u'%', u"%%"_qs)});
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(net.names(), (QStringList{u"gate1"_qs, u"printer-2"_qs, u"builder"_qs}));
}

void TstTerminals::browserTimeoutStopsIt()
{
    const QString sleep = QStandardPaths::findExecutable(u"sleep"_qs);
    if (sleep.isEmpty())
        QSKIP("no sleep program");
    NetworkComputers net;
    QSignalSpy spy(&net, &NetworkComputers::finished);
    QElapsedTimer t;
    t.start();
    net.start(200, sleep, {u"30"_qs});
    QVERIFY(net.isRunning());
    QVERIFY(spy.wait(5000));
    // The program would sleep for 30 s, so ending within 5 s shows that the 200 ms limit stopped
    // it.
    QVERIFY(t.elapsed() < 5000);
    QVERIFY(net.names().isEmpty());
    QVERIFY(!net.isRunning());
}

void TstTerminals::missingBrowserGivesEmptyList()
{
    NetworkComputers net;
    QSignalSpy spy(&net, &NetworkComputers::finished);
    net.start(1000, u"/nonexistent/avahi-browse"_qs);
    // wait() counts only signals emitted after it begins, so the failed start must be reported
    // from the event loop, not inside start().
    QVERIFY(spy.wait(2000));
    QCOMPARE(spy.size(), 1);
    QVERIFY(net.names().isEmpty());
}

QTEST_GUILESS_MAIN(TstTerminals)
#include "tst_terminals.moc"
