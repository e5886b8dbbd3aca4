/*
 * Turns one person's card periods into an entry and exit report. windows() cuts the card periods
 * to the chosen days, and moveSelect() and moveParams() turn those windows into the text of a
 * select and its bound values. No query is run here: the caller fetches the rows and hands them
 * back as Move records, which listing() prints as text and writeWorkbook() puts on a sheet. Select
 * and parameters must come from the same window list, because the index in the placeholder names
 * is all that ties them together.
 */
#include "reports/Travel.h"

#include "common/Workbook.h"


namespace reports::travel {

QDateTime dayEnd(const QDate &d)
{
    return QDateTime(d, QTime(23, 59, 59, 59));
}

QList<CardWindow> windows(const QList<CardPeriod> &periods, const QDate &d1, const QDate &d2)
{
    QList<CardWindow> out;
    const QDateTime from(d1, QTime(0, 0));
    const QDateTime to = dayEnd(d2);
    for (const CardPeriod &p : periods) {
        CardWindow w{p.cliN, std::max(from, p.start), to};
        // An open-ended card has an invalid end, which Qt orders before every valid date-time;
        // without the isValid() test it would replace the upper bound and the card still held
        // would be dropped below.
        if (p.end.isValid() && p.end < to)
            w.to = p.end;
        // A card that ended before d1 or starts after d2 gives from > to and is left out; a window
        // of a single moment stays, as both bounds are inclusive.
        if (w.from <= w.to)
            out << w;
    }
    return out;
}

QString moveSelect(int windowCount)
{
    QStringList groups;
    for (int i = 0; i < windowCount; ++i)
        groups << QStringLiteral("(CLI_N = :pC%1 and DT >= :pA%1 and DT <= :pB%1)").arg(i);
    // With no windows the brackets would be empty and the SQL invalid; this condition keeps the
    // statement valid and returns no rows.
    if (groups.isEmpty())
        groups << QStringLiteral("1 = 0");
    return QStringLiteral("select N, DT, EV_N, POBJ_N, CLI_TEXT, POBJ_TEXT from LOGTAB\n"
                          "where EV_N in (7, 8, 166, 167) and (")
        + groups.join(QStringLiteral(" or ")) + QStringLiteral(")\norder by DT, N");
}

QVariantMap moveParams(const QList<CardWindow> &w)
{
    QVariantMap p;
    // Numbered from 0 like the groups of moveSelect(), so window 2 binds pC2, pA2 and pB2.
    for (int i = 0; i < w.size(); ++i) {
        p.insert(QStringLiteral("pC%1").arg(i), w[i].cliN);
        p.insert(QStringLiteral("pA%1").arg(i), w[i].from);
        p.insert(QStringLiteral("pB%1").arg(i), w[i].to);
    }
    return p;
}

QString eventName(int evN)
{
    switch (evN) {
    case 7: return QStringLiteral("вход ");
    case 8: return QStringLiteral("выход");
    case 9: return QStringLiteral("разрешен вход");
    case 10: return QStringLiteral("разрешен выход");
    case 166: return QStringLiteral("въезд");
    case 167: return QStringLiteral("выезд");
    default: return {};
    }
}

QString periodLine(const QDate &d1, const QDate &d2)
{
    return QStringLiteral("за период с ") + d1.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" по ")
        + d2.toString(QStringLiteral("dd.MM.yyyy"));
}

QString title(const QString &fio)
{
    return QStringLiteral("Информация о входах-выходах сотрудника ") + fio;
}

QStringList listing(const QString &fio, const QDate &d1, const QDate &d2, const QList<Move> &moves, const QDate &today)
{
    // The caption columns start at 0, 14, 24 and 42, matching the rows: 10 characters of date and
    // 4 spaces, 5 of time and 5 spaces, then the event padded to 14 and 4 spaces. The longest
    // event name has exactly 14 characters; a longer one would push the last column out of line.
    QStringList l{title(fio), periodLine(d1, d2), QString(), QString(),
                  QStringLiteral("ДАТА          ВРЕМЯ     ВХОД/ВЫХОД        ТУРНИКЕТ"), QString()};
    for (const Move &m : moves)
        l << m.dt.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("    ") + m.dt.toString(QStringLiteral("HH:mm"))
                + QStringLiteral("     ") + eventName(m.evN).leftJustified(14) + QStringLiteral("    ") + m.terminal;
    l << QString() << today.toString(QStringLiteral("dd.MM.yyyy"));
    return l;
}

void writeWorkbook(const QString &path, const QString &fio, const QDate &d1, const QDate &d2, const QList<Move> &moves)
{
    common::Workbook wb;
    common::Worksheet &ws = wb.sheet(1);
    ws.setValue(1, 1, title(fio));
    ws.setValue(2, 1, periodLine(d1, d2));
    const QStringList heads{QStringLiteral("Дата"), QStringLiteral("Время"), QStringLiteral("Вход/Выход"),
                            QStringLiteral("Турникет")};
    for (int c = 0; c < heads.size(); ++c)
        ws.setValue(4, c + 1, heads[c]);
    int row = 5;
    for (const Move &m : moves) {
        ws.setValue(row, 1, m.dt.date());
        // Time of day as a fraction of a day, the way spreadsheets store it: 12:00 is 43200000 /
        // 86400000 = 0.5. The hh:mm format set below makes it readable.
        ws.setValue(row, 2, m.dt.time().msecsSinceStartOfDay() / 86400000.0);
        ws.setValue(row, 3, eventName(m.evN));
        const QString t = m.terminal;
        ws.setValue(row, 4, t.startsWith(u'\'') ? u'\'' + t : t);
        ++row;
    }
    // Stays 4, the caption row, when there are no moves; the formatting below relies on that to
    // avoid a range that ends before it starts.
    const int last = row - 1;
    ws.setBold(common::Range(1, 1, 2, 4));
    const common::Range head(4, 1, 4, 4);
    ws.setBold(head);
    ws.setHorizontalAlignment(head, 3);
    ws.setVerticalAlignment(head, 2);
    ws.setBorders(head, 1, 3);
    ws.autoFitColumns(common::Range(4, 1, std::max(last, 4), 4));
    ws.fitWords(head);   // each caption whole in whatever font the printout takes
    if (last >= 5) {
        ws.setNumberFormat(common::Range(5, 2, last, 2), QStringLiteral("hh:mm"));
        ws.setHorizontalAlignment(common::Range(5, 1, last, 4), 3);
        ws.setBorders(common::Range(5, 1, last, 4), 1, 2);
    }
    wb.save(path);
}

} // namespace reports::travel
