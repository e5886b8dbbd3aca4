// The timesheet dialog through the Firebird server with a proxy between them that can hold the
// server's answers back: a server that stops answering at any statement of the dialog's run is
// offered to be left, and the window comes back.
#include "timeacc/TFReportRun.h"
#include "timeacc/TFTabForm.h"

#include "timeacc/tests/ProxiedOffice.h"

#include "common/widgets/Messages.h"
#include "core/tests/GlobalsGuard.h"
#include "db/Error.h"

#include <QComboBox>
#include <QRadioButton>
#include <QtTest>

#include <optional>

class TstTimeaccServer : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;

private Q_SLOTS:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }

    // The server stops answering at the dialog's first statement (the check of the type's
    // settings, before any workbook): after the patience the dialog offers to stop, Yes cuts
    // the connection, and the dialog says the connection was lost, by itself, without anyone
    // cutting it from outside.
    void firstStatementOffersToStop()
    {
        KORV_SERVER_TEST_DATABASE(tdb);
        timeacctest::ProxiedOffice office(*tdb);
        core::MessageScript script;   // answers Yes: stop
        QString said;
        {
            TFTabForm w;
            w.show();
            w.setType(1);
            w.RBAll->setChecked(true);

            office.proxy.holdRepliesAfterWrites(0);
            QVERIFY2(office.comesBack([&] { said = w.BBNextClick(); }),
                     "the dialog waited until the connection was cut from outside");
            QVERIFY(office.proxy.holding());
        }
        QVERIFY2(script.contains(u"Сервер базы данных не отвечает"_qs), qPrintable(script.texts().join(u'\n')));
        QVERIFY2(said.count(db::connectionLostText()) == 1, qPrintable(said));
    }
};

QTEST_MAIN(TstTimeaccServer)
#include "tst_timeacc_server.moc"
