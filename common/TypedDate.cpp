/*
 * Turns the text of a date, date-time or time field into a value, or into a sentence that says why
 * it is refused. readTypedDate() and readTypedDateTime() take the same path: mask blanks are
 * stripped, a text of separators alone is answered as empty, a half-typed part is refused, and
 * readDatePart() matches the digits, picks the century and tests the range. The two parse
 * functions wrap these results as plain values and drop the reason.
 */
#include "common/TypedDate.h"

#include <QList>
#include <QRegularExpression>

namespace common {

namespace {

// The text without what a mask leaves of positions not typed, blanks simplified.
QString unmasked(const QString &text)
{
    // Blanks at either end go and inner runs shrink to one: "05.11.26__" becomes "05.11.26", while
    // a gap inside a part survives, so "11._1.2026" becomes "11. 1.2026".
    QString t = text;
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    return t.simplified();
}

// True when nothing but separators is left: an emptied or untouched field.
bool blankText(const QString &t)
{
    for (const QChar c : t)
        if (!c.isSpace() && c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char('-')
            && c != QLatin1Char(':'))
            return false;
    return true;
}

// A part typed in part or left blank beside typed ones, as the mask shows it: "11._1.2026",
// "11.__.____". A two-digit year in room for four ("26__") is whole.
bool partTyped(const QString &raw)
{
    if (!raw.contains(QLatin1Char('_')))
        return false;
    static const QRegularExpression parts(QStringLiteral("[^./\\-\\s:,]+"));
    static const QRegularExpression twoDigitYear(QStringLiteral("^\\d\\d__$"));
    auto it = parts.globalMatch(raw);
    while (it.hasNext()) {
        const QString part = it.next().captured();
        if (part.contains(QLatin1Char('_')) && !twoDigitYear.match(part).hasMatch())
            return true;
    }
    return false;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text.trimmed() + QLatin1Char('"');
}

TypedDate refused(const QString &fault)
{
    return {TypedStatus::Invalid, {}, fault};
}

QString notADate(const QString &raw)
{
    return QStringLiteral("Некорректная дата ") + quoted(raw);
}

QString outOfRange(const QString &raw, const DateRange &range)
{
    const DateRange whole;
    // The full default range is worded as two years; a range narrowed at either end is worded as
    // its two dates.
    const QString bounds = range.first == whole.first && range.last == whole.last
        ? QStringLiteral("год с ") + QString::number(FirstTypedYear) + QStringLiteral(" по ")
            + QString::number(LastTypedYear)
        : QStringLiteral("с ") + range.first.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" по ")
            + range.last.toString(QStringLiteral("dd.MM.yyyy"));
    return QStringLiteral("Дата ") + quoted(raw) + QStringLiteral(" вне допустимых пределов (") + bounds
        + QStringLiteral(").");
}

// The date of `t`, or why there is none (`raw` as the field shows it).
QDate readDatePart(const QString &t, const QString &raw, const DateRange &range, QString *fault)
{
    static const QRegularExpression sep(QStringLiteral("^(\\d{1,2})\\s*[./-]\\s*(\\d{1,2})\\s*[./-]\\s*(\\d{2}|\\d{4})$"));
    // Without separators the digits must number six or eight: "051126" is 05.11.26, while "51126"
    // matches neither pattern and is refused.
    static const QRegularExpression bare(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    QRegularExpressionMatch m = sep.match(t);
    if (!m.hasMatch())
        m = bare.match(t);
    if (!m.hasMatch()) {
        *fault = notADate(raw);
        return {};
    }
    const int year = m.captured(3).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(1).toInt();
    // A two-digit year: the century that puts the date inside the field's range, this one first.
    const QList<int> years = m.captured(3).size() == 2 ? QList<int>{2000 + year, 1900 + year} : QList<int>{year};
    bool exists = false;
    for (const int y : years) {
        const QDate d(y, month, day);
        // One existing date in either century is enough for the out-of-range wording. "29.02.00"
        // exists in 2000 but not in 1900, so when the range excludes it the fault speaks of the
        // range, not of an incorrect date.
        exists = exists || d.isValid();
        if (d.isValid() && range.contains(d))
            return d;
    }
    // 31.11, 29.02.2027; or a date outside the field's range.
    *fault = exists ? outOfRange(raw, range) : notADate(raw);
    return {};
}

QTime readTimePart(const QString &t)
{
    // The pattern checks the shape alone: "25:10" matches, and QTime(25, 10, 0) then comes out
    // invalid, which the caller tests for.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\s*:\\s*(\\d{2})(?:\\s*:\\s*(\\d{2}))?$"));
    const auto m = re.match(t);
    if (!m.hasMatch())
        return {};
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
}

} // namespace

// Narrows this range to its overlap with from..to and never widens it. An invalid date leaves its
// end as it is; when nothing overlaps, first ends up later than last and contains() refuses any
// date.
DateRange DateRange::within(const QDate &from, const QDate &to) const
{
    DateRange r = *this;
    if (from.isValid() && from > r.first)
        r.first = from;
    if (to.isValid() && to < r.last)
        r.last = to;
    return r;
}

QString emptiedDateFault()
{
    return QStringLiteral("Введите дату.");
}

TypedDate readTypedDate(const QString &text, const DateRange &range)
{
    const QString t = unmasked(text);
    if (blankText(t))
        return {};
    // The raw text is tested, since unmasked() has already turned "11._1.2026" into "11. 1.2026",
    // which the separator pattern would read as 11 January.
    if (partTyped(text))
        return refused(QStringLiteral("Дата ") + quoted(text) + QStringLiteral(" введена не полностью."));
    QString fault;
    const QDate d = readDatePart(t, text, range, &fault);
    if (!d.isValid())
        return refused(fault);
    return {TypedStatus::Valid, QDateTime(d, QTime(0, 0)), {}};
}

TypedDate readTypedDateTime(const QString &text, const DateRange &range)
{
    // An untouched time mask behind a date is no time typed.
    static const QRegularExpression untouchedTime(QStringLiteral("\\s+_+\\s*:\\s*_+$"));
    QString raw = text;
    // This has to come before partTyped(), which would take the underscores of "05.11.2026 __:__"
    // for a half-typed part.
    raw.remove(untouchedTime);
    QString t = unmasked(raw);
    if (blankText(t))
        return {};
    if (partTyped(raw))
        return refused(QStringLiteral("Дата ") + quoted(text) + QStringLiteral(" введена не полностью."));
    // An untouched time mask leaves a lone ':' behind the date.
    if (t.endsWith(QLatin1Char(':')))
        t = t.chopped(1).trimmed();
    // The time of day, when there is one, is the last part: a blank, then hh:mm(:ss).
    static const QRegularExpression timeAtEnd(QStringLiteral("\\s(\\d{1,2}\\s*:\\s*\\d{2}(?:\\s*:\\s*\\d{2})?)$"));
    const auto m = timeAtEnd.match(t);
    QTime time(0, 0);
    QString dateText = t;
    // In "05.11.2026 9:30" the match starts at the blank, position 10, so the date is the ten
    // characters before it. "05.11.2026 9:3" has a colon but no whole time and is refused below.
    if (m.hasMatch()) {
        time = readTimePart(m.captured(1));
        dateText = t.left(m.capturedStart(0));
    } else if (t.contains(QLatin1Char(':'))) {
        return refused(notADate(text));
    }
    QString fault;
    const QDate d = readDatePart(dateText.trimmed(), text, range, &fault);
    if (!d.isValid())
        return refused(fault);
    // Tested after the date, so a text wrong in both is refused for its date.
    if (!time.isValid())
        return refused(QStringLiteral("Некорректное время в ") + quoted(text) + QLatin1Char('.'));
    return {TypedStatus::Valid, QDateTime(d, time), {}};
}

QString typedTimeFault(const QString &text)
{
    const QString t = text.trimmed();
    if (blankText(unmasked(t)))
        return {};
    const QString q = quoted(t);
    // "9_:30" and "9 :30" are both unfinished. Hours need two digits here, unlike the time behind
    // a date, where "9:30" is read.
    if (t.contains(QLatin1Char('_')) || t.contains(QLatin1Char(' ')))
        return QStringLiteral("Время ") + q + QStringLiteral(" введено не полностью.");
    static const QRegularExpression re(QStringLiteral("^(\\d{2}):(\\d{2})$"));
    const auto m = re.match(t);
    if (!m.hasMatch() || !QTime(m.captured(1).toInt(), m.captured(2).toInt()).isValid())
        return QStringLiteral("Некорректное время ") + q + QLatin1Char('.');
    return {};
}

QString followedBy(const QString &reason, const QString &more)
{
    // Reasons come with and without a closing full stop: outOfRange() ends in one, notADate() does
    // not.
    const QString r = reason.trimmed();
    const bool closed = r.endsWith(QLatin1Char('.')) || r.endsWith(QLatin1Char('!'));
    return r + (closed ? QStringLiteral(" ") : QStringLiteral(". ")) + more;
}

QDate parseTypedDate(const QString &text, bool *empty, const DateRange &range)
{
    const TypedDate r = readTypedDate(text, range);
    if (empty)
        *empty = r.isEmpty();
    return r.isValid() ? r.value.date() : QDate();
}

QDateTime parseTypedDateTime(const QString &text, bool *empty, const DateRange &range)
{
    const TypedDate r = readTypedDateTime(text, range);
    if (empty)
        *empty = r.isEmpty();
    return r.isValid() ? r.value : QDateTime();
}

} // namespace common
