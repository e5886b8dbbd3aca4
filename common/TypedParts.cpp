/*
 * Rebuilds the text of a date or time field from the keys typed into it. fromFormat() and
 * fromMask() cut a format or a mask into widths, separators and kinds, and fromShape() turns these
 * into parts with their positions. type() replays the key sequence over the text shown at the
 * start: first inside one part, then through whole() from the start of the date or time once the
 * keys outgrow that part. Typing does not change the object, so the caller keeps the starting text
 * and the keys.
 */
#include "common/TypedParts.h"

namespace common {

namespace {

constexpr QChar Blank = QLatin1Char('_');

} // namespace

bool TypedParts::isSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char(',')
        || c == QLatin1Char(':') || c == QLatin1Char(' ');
}

TypedParts TypedParts::fromShape(const QList<int> &widths, const QString &separators, QList<Kind> kinds)
{
    TypedParts p;
    // A shape needs as many kinds as widths and one separator fewer; otherwise the result has no
    // parts, which callers see through isEmpty().
    if (widths.isEmpty() || widths.size() != kinds.size() || separators.size() != widths.size() - 1)
        return p;
    int at = 0;
    for (int i = 0; i < widths.size(); ++i) {
        const int expected = kinds[i] == Kind::Year ? (widths[i] == 2 ? 2 : 4) : 2;
        if (widths[i] != expected)
            return {};
        // For "dd.MM.yyyy" the parts stand at 0, 3 and 6 and the blank text is ten characters
        // long.
        p.m_parts.append({kinds[i], at, widths[i]});
        p.m_blank += QString(widths[i], Blank);
        at += widths[i];
        if (i < separators.size()) {
            p.m_blank += separators[i];
            ++at;
        }
    }
    return p;
}

TypedParts TypedParts::fromFormat(const QString &format)
{
    QList<int> widths;
    QList<Kind> kinds;
    QString separators;
    int i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        int n = 1;
        while (i + n < format.size() && format[i + n] == c)
            ++n;
        if (c == QLatin1Char('d') && n == 2)
            kinds.append(Kind::Day);
        else if (c == QLatin1Char('M') && n == 2)
            kinds.append(Kind::Month);
        else if (c == QLatin1Char('y') && (n == 2 || n == 4))
            kinds.append(Kind::Year);
        else if ((c == QLatin1Char('H') || c == QLatin1Char('h')) && n == 2)
            kinds.append(Kind::Hour);
        else if (c == QLatin1Char('m') && n == 2)
            kinds.append(Kind::Minute);
        else if (n == 1 && !c.isLetterOrNumber() && widths.size() == separators.size() + 1) {
            separators += c;
            ++i;
            continue;
        } else {
            return {};
        }
        // Two parts must have a separator between them: in "ddMM" the second run finds one width
        // and no separator, and the format is refused.
        if (widths.size() != separators.size())
            return {};
        widths.append(n);
        i += n;
    }
    return fromShape(widths, separators, kinds);
}

TypedParts TypedParts::fromMask(const QString &mask)
{
    const QString m = mask.section(QLatin1Char(';'), 0, 0);
    QList<int> widths;
    QString separators;
    for (int i = 0; i < m.size();) {
        if (m[i] == QLatin1Char('9') || m[i] == QLatin1Char('0')) {
            int n = 0;
            while (i + n < m.size() && m[i + n] == m[i])
                ++n;
            if (widths.size() != separators.size())
                return {};
            widths.append(n);
            i += n;
        } else if (!m[i].isLetterOrNumber() && widths.size() == separators.size() + 1) {
            separators += m[i++];
        } else {
            return {};
        }
    }
    // Hours and minutes when the first separator is a colon, else a date (and a time after it).
    QList<Kind> kinds;
    if (!separators.isEmpty() && separators.front() == QLatin1Char(':'))
        kinds = {Kind::Hour, Kind::Minute};
    else
        kinds = {Kind::Day, Kind::Month, Kind::Year, Kind::Hour, Kind::Minute};
    // Kinds are cut to the number of widths: "99.99.9999" keeps three of the five. "99:99:99" has
    // three widths for two kinds, which fromShape() answers with an empty result.
    kinds = kinds.mid(0, widths.size());
    return fromShape(widths, separators, kinds);
}

// In "dd.MM.yyyy" position 2 is still the day and position 3 the month; a position before the
// first part gives part 0.
int TypedParts::partAt(int position) const
{
    int part = 0;
    for (int i = 0; i < m_parts.size(); ++i)
        if (position >= m_parts[i].at)
            part = i;
    return part;   // the cursor just behind a part's last digit still stands in that part
}

// In "dd.MM.yyyy HH:mm" the minutes, part 4, lead back to the hours, part 3; day, month and year
// lead to 0. The index must be that of an existing part.
int TypedParts::groupStart(int part) const
{
    if (m_parts[part].kind == Kind::Hour || m_parts[part].kind == Kind::Minute) {
        for (int i = 0; i < m_parts.size(); ++i)
            if (m_parts[i].kind == Kind::Hour)
                return i;
    }
    return 0;
}

// A part closed by a separator after `typed` of its digits: a day, a month, hours or minutes
// of one digit get their leading zero; a year of two digits stays as typed (its century is the
// reader's to find), one of one or three digits stays with its blanks (no date).
void TypedParts::close(QString &text, int part, int typed) const
{
    const Part &p = m_parts[part];
    if (typed <= 0 || typed >= p.width || p.kind == Kind::Year)
        return;
    const QString digits = text.mid(p.at, typed);
    // The replacement has the part's full width, so the positions of the later parts stay true.
    text.replace(p.at, p.width, QString(p.width - typed, QLatin1Char('0')) + digits);
}

TypedParts::Result TypedParts::whole(QString text, int from, const QString &keys) const
{
    const QString before = text;
    int part = from;
    int n = 0;   // digits typed into `part`
    for (const QChar c : keys) {
        if (c.isDigit()) {
            // A full part is left when the next key arrives: the point in "05.12" moves on to the
            // month, and in "0512" the digit 1 does.
            if (n == m_parts[part].width) {
                if (part + 1 < m_parts.size()) {
                    ++part;
                } else {   // past the last part: the next whole date
                    text = before;
                    part = from;
                }
                n = 0;
            }
            if (n == 0)
                text.replace(m_parts[part].at, m_parts[part].width, QString(m_parts[part].width, Blank));
            text[m_parts[part].at + n] = c;
            ++n;
        } else if (isSeparator(c) && n > 0) {
            close(text, part, n);
            if (part + 1 < m_parts.size()) {
                ++part;
                n = 0;
            } else {
                // Counted as full, so a further digit begins the next whole date even after a
                // two-digit year such as "26.".
                n = m_parts[part].width;
            }
        }
    }
    Result r{text, m_parts[part].at + n};
    // A filled part sends the cursor past the separator: after "05" in "dd.MM.yyyy" it stands at
    // 3, not 2.
    if (n == m_parts[part].width && part + 1 < m_parts.size())
        r.cursor = m_parts[part + 1].at;
    return r;
}

TypedParts::Result TypedParts::type(const QString &before, int start, const QString &keys) const
{
    if (isEmpty())
        return {before, 0};
    // A text of another length cannot hold the parts at their positions, so typing begins from the
    // blank one.
    QString text = before.size() == m_blank.size() ? before : m_blank;
    if (keys.isEmpty())
        return {text, start >= 0 && start < m_parts.size() ? m_parts[start].at : 0};
    if (start < 0 || start >= m_parts.size())
        return whole(text, 0, keys);
    const QString shown = text;
    const Part &p = m_parts[start];
    int n = 0;
    for (const QChar c : keys) {
        if (c.isDigit()) {
            // Typing 0, 5, 1 in the month of 01.12.2026 overflows at the third digit; whole()
            // starts again from the shown text, with the month 12 back, and gives 05.1_.2026.
            if (n == p.width)
                return whole(shown, groupStart(start), keys);
            if (n == 0)
                text.replace(p.at, p.width, QString(p.width, Blank));
            text[p.at + n] = c;
            ++n;
        } else if (isSeparator(c) && (n == 1 || n == 2)) {
            return whole(shown, groupStart(start), keys);
        }
        // A separator before any digit, or after a year's third or fourth, is passed over.
    }
    return {text, p.at + n};
}

} // namespace common
