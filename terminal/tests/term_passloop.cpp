// A terminal that only registers passes, for the test that kills it at random moments:
//     term_passloop <database> <password> <terminal code> <first user id> <count>
// Each pass is an entry of its own person with a stop frame; after each commit it prints the
// pass number on a line of its own.
#include "terminal/TMainDM.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6)
        return 2;
    term::TMainDM dm;
    db::ConnectParams p;
    p.database = a[1];
    p.password = a[2];
    dm.connect(p);
    const int term = a[3].toInt();
    const int first = a[4].toInt();
    const int count = a[5].toInt();
    QTextStream out(stdout);
    const QByteArray frame(20000, '\x5a');
    for (int i = 0; i < count; ++i) {
        term::PassRecord r;
        r.cliN = first + i;
        r.evN = term::EventEntry;
        r.userId = first + i;
        r.numKd = QStringLiteral("%1").arg(first + i, 8, 16, QLatin1Char('0')).toUpper();
        r.cliText = QStringLiteral("Проверка П.П./Цех/Слесарь");
        r.dt = QDateTime::currentDateTime();
        r.dtNow = r.dt;
        r.termId = term;
        r.termName = QStringLiteral("Проходная");
        r.stopFrame = frame;
        const term::PassResult res = dm.writePass(r);
        if (res.kind != term::PassResult::Recorded)
            return 1;
        out << res.n << Qt::endl;
    }
    return 0;
}
