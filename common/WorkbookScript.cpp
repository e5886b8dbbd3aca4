/*
 * Builds a workbook from a text of one-line statements. workbookFromDescription cuts each line
 * into command, words and rest and passes it to runLine, which calls the matching Worksheet
 * method. The current sheet and the first-sheet flag live in the loop and go to runLine by
 * reference, so a statement acts on the sheet named last. Parsing helpers report through fail,
 * which adds the line number; errors thrown by the workbook are caught in the loop and given the
 * number there.
 */
#include "common/WorkbookScript.h"

#include <QStringList>

namespace common {

namespace {

struct Line
{
    // Counted from 1 with blank and comment lines included, so it matches what a text editor
    // shows.
    int number;
    QString command;
    QStringList words;   // after the command, split at blanks
    QString rest;        // everything after the command
};

// The opening words of this message are what workbookFromDescription looks for to tell an error
// that already has its line number. Change them in both places together.
[[noreturn]] void fail(const Line &l, const QString &what)
{
    throw WorkbookError(WorkbookError::Kind::BadArgument,
                        QStringLiteral("Описание шаблона, строка %1: %2").arg(l.number).arg(what));
}

// Goes through the text once, so "\\n" gives a backslash and an "n", not a line break. A backslash
// before another character, or at the very end, stays as it is.
QString unescape(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            QChar n = s[i + 1];
            if (n == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (n == u'\\' || n == u'#') {
                out += n;
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Drops a trailing " # comment" (a "#" after a blank, not escaped); "#RRGGBB" words stay.
QString stripComment(const QString &s)
{
    // "A1 3 # red" is cut at the "#" to "A1 3". In "A1 #FF0000" the "#" has a letter after it, so
    // nothing is cut.
    for (qsizetype i = 1; i < s.size(); ++i)
        if (s[i] == u'#' && s[i - 1].isSpace() && (i + 1 >= s.size() || s[i + 1].isSpace()))
            return s.left(i).trimmed();
    return s.trimmed();
}

double toNumber(const Line &l, const QString &s)
{
    bool ok = false;
    double v = s.toDouble(&ok);
    if (!ok)
        fail(l, QStringLiteral("\"%1\" не число").arg(s));
    return v;
}

int toInt(const Line &l, const QString &s)
{
    bool ok = false;
    int v = s.toInt(&ok);
    if (!ok)
        fail(l, QStringLiteral("\"%1\" не целое число").arg(s));
    return v;
}

// A palette index or #RRGGBB; rgb is set for the latter.
bool toColor(const Line &l, const QString &s, int &index, quint32 &rgb)
{
    if (s.startsWith(u'#')) {
        bool ok = false;
        rgb = s.mid(1).toUInt(&ok, 16);
        // The length test counts the "#" and six digits; "#FFF" is valid hexadecimal but is
        // refused for being short.
        if (!ok || s.size() != 7)
            fail(l, QStringLiteral("неверный цвет \"%1\"").arg(s));
        return true;
    }
    index = toInt(l, s);
    return false;
}

// Checks the minimum only. It has to come before the l.words[...] reads in runLine and
// headerStatement, which index without a test of their own.
void need(const Line &l, int count)
{
    if (l.words.size() < count)
        fail(l, QStringLiteral("у \"%1\" не хватает значений").arg(l.command));
}

// "A" or "B:D" for columns, "1" or "7:8" for rows.
void span(const Line &l, const QString &s, bool columns, int &first, int &last)
{
    QStringList parts = s.split(u':');
    if (parts.size() > 2)
        fail(l, QStringLiteral("неверный диапазон \"%1\"").arg(s));
    // For rows, toInt gives 0 when the text is no number, and the limit test below refuses it
    // together with real out-of-range values. The order of the two ends is not checked;
    // setColumnWidth and setRowHeight accept them either way round.
    auto one = [&](const QString &p) {
        int v = columns ? columnNumber(p) : p.toInt();
        if (v < 1 || v > (columns ? MaxColumns : MaxRows))
            fail(l, QStringLiteral("неверный диапазон \"%1\"").arg(s));
        return v;
    };
    first = one(parts[0]);
    last = parts.size() == 2 ? one(parts[1]) : first;
}

void pageStatement(const Line &l, Worksheet &ws)
{
    // Starts from the setup the sheet has now, so several page, header and footer statements add
    // up and a later one replaces just the fields it names.
    PageSetup p = ws.pageSetup();
    for (const QString &w : l.words) {
        const QString key = w.section(u'=', 0, 0);
        // Takes everything after the first "=", so a value may hold further "=" signs. For a bare
        // word such as "headings" it is empty.
        const QString value = w.section(u'=', 1);
        if (key == QLatin1String("orientation")) {
            p.orientation = toInt(l, value);
        } else if (key == QLatin1String("paper")) {
            p.paperSize = toInt(l, value);
        } else if (key == QLatin1String("fit")) {
            // "1x0" gives a width of 1 page and a height of 0, which in a workbook means as many
            // pages as the rows need.
            QStringList wh = value.split(u'x');
            if (wh.size() != 2)
                fail(l, QStringLiteral("fit задается как ШИРИНАxВЫСОТА"));
            p.fitToPage = true;
            p.fitToWidth = toInt(l, wh[0]);
            p.fitToHeight = toInt(l, wh[1]);
        } else if (key == QLatin1String("margins")) {
            QStringList m = value.split(u',');
            if (m.size() != 6)
                fail(l, QStringLiteral("margins: шесть полей через запятую"));
            p.leftMargin = toNumber(l, m[0]);
            p.rightMargin = toNumber(l, m[1]);
            p.topMargin = toNumber(l, m[2]);
            p.bottomMargin = toNumber(l, m[3]);
            p.headerMargin = toNumber(l, m[4]);
            p.footerMargin = toNumber(l, m[5]);
        } else if (key == QLatin1String("titles")) {
            p.printTitleRows = value;
        } else if (key == QLatin1String("headings")) {
            p.printHeadings = true;
        } else if (key == QLatin1String("gridlines")) {
            p.printGridlines = true;
        } else {
            fail(l, QStringLiteral("неизвестный параметр страницы \"%1\"").arg(key));
        }
    }
    // Written back once, after the whole statement has been read: a bad word throws before this
    // and leaves the sheet's setup as it was.
    ws.setPageSetup(p);
}

void headerStatement(const Line &l, Worksheet &ws, bool footer)
{
    need(l, 1);
    const QString where = l.words[0];
    // Taken from the rest of the line, not from the words, so runs of blanks inside the text
    // survive. "right Стр. &P из &N" leaves "Стр. &P из &N"; a side without text empties that
    // slot.
    const QString text = unescape(l.rest.section(u' ', 1).trimmed());
    PageSetup p = ws.pageSetup();
    // Points into the local copy p. fail does not return, so the pointer is set by the time it is
    // written through.
    QString *slot = nullptr;
    if (where == QLatin1String("left"))
        slot = footer ? &p.leftFooter : &p.leftHeader;
    else if (where == QLatin1String("center"))
        slot = footer ? &p.centerFooter : &p.centerHeader;
    else if (where == QLatin1String("right"))
        slot = footer ? &p.rightFooter : &p.rightHeader;
    else
        fail(l, QStringLiteral("ожидалось left, center или right"));
    *slot = text;
    ws.setPageSetup(p);
}

// ws is a reference to the caller's pointer: a "sheet" statement changes it for the lines that
// follow. Until the first one it is null, and other commands are refused.
void runLine(const Line &l, Workbook &wb, Worksheet *&ws, bool &firstSheet)
{
    const QString &c = l.command;
    if (c == QLatin1String("sheet")) {
        need(l, 1);
        const QString name = l.words[0];
        // A new Workbook already has sheet 1, so the first statement renames that one instead of
        // adding a second.
        if (firstSheet) {
            ws = &wb.sheet(1);
            ws->setName(name);
            firstSheet = false;
        } else {
            ws = &wb.addSheet(name);
        }
        if (l.words.size() > 1) {
            if (l.words[1] != QLatin1String("hidden"))
                fail(l, QStringLiteral("после имени листа допускается только hidden"));
            ws->setHidden(true);
        }
        return;
    }
    if (!ws)
        fail(l, QStringLiteral("сначала нужен \"sheet\""));
    if (c == QLatin1String("text") || c == QLatin1String("formula") || c == QLatin1String("format")) {
        need(l, 2);
        // Cut from the rest, not joined from the words, to keep repeated blanks. Only "text" goes
        // through unescape; a formula or number format keeps its backslashes, which have a meaning
        // of their own in format codes.
        const QString value = l.rest.section(u' ', 1).trimmed();
        if (c == QLatin1String("text"))
            ws->setValue(Range(l.words[0]), unescape(value));
        else if (c == QLatin1String("formula"))
            ws->setValue(Range(l.words[0]), CellValue::formula(value));
        else
            ws->setNumberFormat(Range(l.words[0]), value);
    } else if (c == QLatin1String("number")) {
        need(l, 2);
        ws->setValue(Range(l.words[0]), toNumber(l, l.words[1]));
    } else if (c == QLatin1String("merge")) {
        need(l, 1);
        ws->merge(Range(l.words[0]));
    } else if (c == QLatin1String("bold") || c == QLatin1String("italic") || c == QLatin1String("wrap")) {
        need(l, 1);
        Range r(l.words[0]);
        if (c == QLatin1String("bold"))
            ws->setBold(r);
        else if (c == QLatin1String("italic"))
            ws->setItalic(r);
        else
            ws->setWrapText(r);
    } else if (c == QLatin1String("size")) {
        need(l, 2);
        ws->setFontSize(Range(l.words[0]), toNumber(l, l.words[1]));
    } else if (c == QLatin1String("color") || c == QLatin1String("fill")) {
        need(l, 2);
        // toColor fills one of these two and its result tells which; the other keeps its 0 and is
        // not used.
        int index = 0;
        quint32 rgb = 0;
        bool isRgb = toColor(l, l.words[1], index, rgb);
        Range r(l.words[0]);
        if (c == QLatin1String("color"))
            isRgb ? ws->setFontColor(r, rgb) : ws->setFontColorIndex(r, index);
        else
            isRgb ? ws->setFillColor(r, rgb) : ws->setFillColorIndex(r, index);
    } else if (c == QLatin1String("border")) {
        need(l, 3);
        ws->setBorders(Range(l.words[0]), toInt(l, l.words[1]), toInt(l, l.words[2]));
    } else if (c == QLatin1String("align")) {
        need(l, 3);
        Range r(l.words[0]);
        // A code of 0 skips the call, so one direction can be set while the other keeps what the
        // cells have.
        if (int h = toInt(l, l.words[1]))
            ws->setHorizontalAlignment(r, h);
        if (int v = toInt(l, l.words[2]))
            ws->setVerticalAlignment(r, v);
    } else if (c == QLatin1String("width")) {
        need(l, 2);
        int first, last;
        span(l, l.words[0], true, first, last);
        ws->setColumnWidth(first, last, toNumber(l, l.words[1]));
    } else if (c == QLatin1String("height")) {
        need(l, 2);
        int first, last;
        span(l, l.words[0], false, first, last);
        ws->setRowHeight(first, last, toNumber(l, l.words[1]));
    } else if (c == QLatin1String("page")) {
        pageStatement(l, *ws);
    } else if (c == QLatin1String("header") || c == QLatin1String("footer")) {
        headerStatement(l, *ws, c == QLatin1String("footer"));
    } else if (c == QLatin1String("copy")) {
        need(l, 2);
        ws->copyRange(Range(l.words[0]), Range(l.words[1]));
    } else {
        fail(l, QStringLiteral("неизвестная команда \"%1\"").arg(c));
    }
}

} // namespace

Workbook workbookFromDescription(const QString &description)
{
    Workbook wb;
    Worksheet *ws = nullptr;
    bool firstSheet = true;
    const QStringList lines = description.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString text = lines[i];
        if (text.endsWith(u'\r'))
            text.chop(1);
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        Line l;
        l.number = i + 1;
        // Without a blank the whole line is the command, and rest and words stay empty; need then
        // refuses it where values are required.
        const qsizetype blank = trimmed.indexOf(u' ');
        l.command = blank < 0 ? trimmed : trimmed.left(blank);
        // texts keep their "#" and their inner blanks; other statements may carry a comment
        const bool literal = l.command == QLatin1String("text") || l.command == QLatin1String("format")
            || l.command == QLatin1String("formula") || l.command == QLatin1String("header")
            || l.command == QLatin1String("footer");
        l.rest = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
        if (!literal)
            l.rest = stripComment(l.rest);
        // Split after the comment is gone, so the words of a comment are not counted as values.
        l.words = l.rest.split(u' ', Qt::SkipEmptyParts);
        // Errors from fail pass through unchanged. Others, such as a font size refused by the
        // sheet, are thrown again with the line number and become BadArgument whatever kind they
        // had.
        try {
            runLine(l, wb, ws, firstSheet);
        } catch (const WorkbookError &e) {
            if (e.message().startsWith(QLatin1String("Описание шаблона")))
                throw;
            fail(l, e.message());
        }
    }
    return wb;
}

} // namespace common
