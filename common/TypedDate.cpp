#include "common/TypedDate.h"

#include <QRegularExpression>

namespace common {

namespace {

// The text without what a mask leaves of positions not typed, blanks simplified.
QString unmasked(const QString &text)
{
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

QDate readDatePart(const QString &t)
{
    static const QRegularExpression sep(QStringLiteral("^(\\d{1,2})\\s*[./-]\\s*(\\d{1,2})\\s*[./-]\\s*(\\d{2}|\\d{4})$"));
    static const QRegularExpression bare(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    QRegularExpressionMatch m = sep.match(t);
    if (!m.hasMatch())
        m = bare.match(t);
    if (!m.hasMatch())
        return {};
    int y = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        y += 2000;
    return QDate(y, m.captured(2).toInt(), m.captured(1).toInt());
}

QTime readTimePart(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\s*:\\s*(\\d{2})(?:\\s*:\\s*(\\d{2}))?$"));
    const auto m = re.match(t);
    if (!m.hasMatch())
        return {};
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
}

} // namespace

TypedDate readTypedDate(const QString &text)
{
    const QString t = unmasked(text);
    if (blankText(t))
        return {};
    const QDate d = readDatePart(t);
    if (!d.isValid())
        return {TypedStatus::Invalid, {}};
    return {TypedStatus::Valid, QDateTime(d, QTime(0, 0))};
}

TypedDate readTypedDateTime(const QString &text)
{
    QString t = unmasked(text);
    if (blankText(t))
        return {};
    // An untouched time mask leaves a lone ':' behind the date.
    if (t.endsWith(QLatin1Char(':')))
        t = t.chopped(1).trimmed();
    // The time of day, when there is one, is the last part: a blank, then hh:mm(:ss).
    static const QRegularExpression timeAtEnd(QStringLiteral("\\s(\\d{1,2}\\s*:\\s*\\d{2}(?:\\s*:\\s*\\d{2})?)$"));
    const auto m = timeAtEnd.match(t);
    QTime time(0, 0);
    QString dateText = t;
    if (m.hasMatch()) {
        time = readTimePart(m.captured(1));
        dateText = t.left(m.capturedStart(0));
    } else if (t.contains(QLatin1Char(':'))) {
        return {TypedStatus::Invalid, {}};
    }
    const QDate d = readDatePart(dateText.trimmed());
    if (!d.isValid() || !time.isValid())
        return {TypedStatus::Invalid, {}};
    return {TypedStatus::Valid, QDateTime(d, time)};
}

QDate parseTypedDate(const QString &text, bool *empty)
{
    const TypedDate r = readTypedDate(text);
    if (empty)
        *empty = r.isEmpty();
    return r.isValid() ? r.value.date() : QDate();
}

QDateTime parseTypedDateTime(const QString &text, bool *empty)
{
    const TypedDate r = readTypedDateTime(text);
    if (empty)
        *empty = r.isEmpty();
    return r.isValid() ? r.value : QDateTime();
}

} // namespace common
