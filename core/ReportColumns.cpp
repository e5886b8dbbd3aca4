/*
 * Reads the column list of TIPE_ABS from the server's system tables and judges typed column names
 * against it. The list from tipeAbsColumns() is passed to check(), which gives a verdict and the
 * stored spelling; message() words a refusal, and kept() filters a whole set of texts through
 * check(). Only the first step touches the database, so one list can serve many checks.
 */
#include "core/ReportColumns.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QRegularExpression>

namespace core::reportcolumns {

QStringList tipeAbsColumns(db::Connection &conn)
{
    db::Transaction tr(conn, db::TransactionParams::reading());
    db::Query q(conn, tr,
                QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS\n"
                               "where RDB$RELATION_NAME = 'TIPE_ABS'\norder by RDB$FIELD_POSITION"));
    q.exec();
    QStringList out;
    // RDB$FIELD_NAME is padded with blanks; untrimmed, a name would equal nothing in check().
    while (q.next())
        out << q.value(0).toString().trimmed();
    q.close();
    tr.commit();
    return out;
}

// *column is written only on Ok, so a caller must look at the verdict first. " wday " becomes WDAY
// and, if listed, gives Reserved.
Verdict check(const QString &text, const QStringList &columns, QString *column)
{
    static const QStringList reserved = {QStringLiteral("CODE"), QStringLiteral("NAIM_K"), QStringLiteral("NAIM_D"),
                                         QStringLiteral("WTIME"), QStringLiteral("WDAY"), QStringLiteral("PDAY")};
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    const QString wanted = text.trimmed().toUpper();
    if (wanted.isEmpty())
        return Verdict::Empty;
    for (const QString &c : columns) {
        if (c.toUpper() != wanted)
            continue;
        // The stored spelling is tested, not the upper-case one: a column created in quotes as
        // "Sum1" matches the typed sum1, but unquoted in SQL it would be read as SUM1.
        if (!plain.match(c).hasMatch())
            return Verdict::Unknown;
        if (reserved.contains(c.toUpper()))
            return Verdict::Reserved;
        if (column)
            *column = c;
        return Verdict::Ok;
    }
    return Verdict::Unknown;
}

QString message(Verdict verdict, const QString &text)
{
    switch (verdict) {
    case Verdict::Ok:
        return {};
    case Verdict::Empty:
        return QStringLiteral("Укажите колонку в таблице TIPE_ABS, в которой будут храниться настройки.");
    case Verdict::Unknown:
        return QStringLiteral("Нет колонки ") + text + QStringLiteral(" в таблице TIPE_ABS!\n")
               + QStringLiteral("Обратитесь к администратору, чтобы добавить ее.");
    case Verdict::Reserved:
        break;
    }
    return QStringLiteral("Колонка ") + text + QStringLiteral(" таблицы TIPE_ABS является служебной!\n")
           + QStringLiteral("Ее нельзя использовать для данных целей.");
}

// Duplicates are found by stored name, so "sum1" and "SUM1 " give one SUM1.
QStringList kept(const QStringList &colTabs, const QStringList &columns)
{
    QStringList out;
    for (const QString &t : colTabs) {
        QString c;
        if (check(t, columns, &c) == Verdict::Ok && !out.contains(c))
            out << c;
    }
    return out;
}

} // namespace core::reportcolumns
