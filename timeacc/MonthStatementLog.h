#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

namespace db {
class Query;
}

namespace timeacc {

// The statements a month's reading runs on the thread that reads it (not those it hands to
// MonthReaders), each as it ran: its text and the values bound to it, in order. Kept while a
// log exists on that thread (the benchmark runs the very same statements through the bare
// client); nothing is kept otherwise. Logs nest: the innermost one keeps them.
class MonthStatementLog
{
public:
    struct Statement
    {
        QString sql;
        QList<QPair<QString, QVariant>> values;   // by name, in the order of first use
    };
    MonthStatementLog();
    ~MonthStatementLog();
    MonthStatementLog(const MonthStatementLog &) = delete;
    MonthStatementLog &operator=(const MonthStatementLog &) = delete;

    const QVector<Statement> &statements() const { return m_statements; }
    // Notes the statement `q` is about to run, when a log exists on this thread.
    static void note(db::Query &q);

private:
    MonthStatementLog *m_outer;
    QVector<Statement> m_statements;
};

} // namespace timeacc
