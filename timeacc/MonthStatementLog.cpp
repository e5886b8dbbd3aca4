/*
 * Keeps a chain of logs per thread, each linked to the one it displaced, and records statements
 * into the newest.
 */
#include "timeacc/MonthStatementLog.h"

#include "db/Query.h"

#include <utility>

namespace timeacc {

namespace {
thread_local MonthStatementLog *t_statementLog = nullptr;
} // namespace

MonthStatementLog::MonthStatementLog()
    : m_outer(std::exchange(t_statementLog, this))
{
}

MonthStatementLog::~MonthStatementLog()
{
    // Logs must end in reverse order of creation, on the thread that made them.
    t_statementLog = m_outer;
}

void MonthStatementLog::note(db::Query &q)
{
    if (!t_statementLog)
        return;
    Statement st;
    st.sql = q.sql();
    for (const QString &name : q.paramNames())
        st.values.append({name, q.param(name)});
    t_statementLog->m_statements.append(std::move(st));
}

} // namespace timeacc
