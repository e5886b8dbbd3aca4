// A second start of the office program, while another process holds the program's lock,
// ends at once and silently.
#include "common/NamedLock.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

class TstOfficeSingle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartEndsSilently();
};

void TstOfficeSingle::secondStartEndsSilently()
{
    common::NamedLock first(QStringLiteral("KorvOffice"));
    QVERIFY2(first.tryAcquire(), "another office program runs on this computer");

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    second.start(QStringLiteral(KORVANTIS_EXE), {});
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    QCOMPARE(second.readAllStandardError(), QByteArray());
    QVERIFY(t.elapsed() < 10000);
}

QTEST_GUILESS_MAIN(TstOfficeSingle)
#include "tst_office_single.moc"
