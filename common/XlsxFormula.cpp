/*
 * Rewrites the references inside formula texts and area lists when rows or columns are inserted or
 * deleted, when a formula is moved elsewhere and when a sheet is renamed. A single scanner,
 * rewrite, copies strings, bracketed parts and ordinary names as they are and hands each reference
 * it parses to a callback, which changes it in place before it is printed. The public formula
 * functions differ mainly in that callback. Formula references and plain areas share shiftSpan, so
 * both follow the same arithmetic for what moves and what is deleted. No state is kept between
 * calls.
 */
#include "common/XlsxFormula.h"

#include "common/Workbook.h"

#include <functional>

namespace common::xlsx {

namespace {

// Coordinates count from 1, and the flags starting with "a" record a "$". A Cell holds the same
// values in both corners. Columns leaves its rows at 0 and Rows its columns, so code must check
// the kind before testing those fields.
struct Ref
{
    enum Kind { Cell, Area, Columns, Rows };
    Kind kind = Cell;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    bool ar1 = false, ac1 = false, ar2 = false, ac2 = false;
    bool bad = false;   // became #REF!
};

bool isNameChar(QChar c)
{
    // "$" is left out because it belongs to references, not names. Callers that must accept it
    // test for it separately.
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\';
}

bool isAsciiLetter(QChar c)
{
    // Column letters are turned into numbers by their distance from "A", which would be
    // meaningless for letters of other alphabets.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Column part at i: optional "$", 1..3 letters. Returns the position after it, or -1.
int parseColumn(const QString &s, int i, int &col, bool &abs)
{
    abs = false;
    if (i < s.size() && s[i] == u'$') {
        abs = true;
        ++i;
    }
    int start = i;
    col = 0;
    // Up to four letters are read although three are allowed, so that a longer word is noticed and
    // refused below instead of being cut to its first three.
    while (i < s.size() && isAsciiLetter(s[i]) && i - start < 4) {
        // Letters are digits in base 26 without a zero: "AB" gives 1, then 1 * 26 + 2 = 28.
        col = col * 26 + (s[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    if (i == start || i - start > 3 || col > MaxColumns)
        return -1;
    return i;
}

int parseRow(const QString &s, int i, int &row, bool &abs)
{
    abs = false;
    if (i < s.size() && s[i] == u'$') {
        abs = true;
        ++i;
    }
    int start = i;
    qint64 v = 0;
    // The limit of eight digits keeps the value far from overflow however long the number is.
    while (i < s.size() && isDigit(s[i]) && i - start < 8) {
        v = v * 10 + (s[i].unicode() - u'0');
        ++i;
    }
    // Row 0 is refused, so "A0" is not a reference. `row` is set only on success.
    if (i == start || v < 1 || v > MaxRows)
        return -1;
    row = int(v);
    return i;
}

bool endsToken(const QString &s, int i)
{
    if (i >= s.size())
        return true;
    // These characters show that the text only looked like a reference: "LOG10(" is a function
    // call, and in "A1!B2" the first part is a sheet name.
    QChar c = s[i];
    return !(isNameChar(c) || c == u'(' || c == u'$' || c == u'!' || c == u'[');
}

// A reference starting at i; returns the position after it or -1.
int parseRef(const QString &s, int i, Ref &ref)
{
    int c, r;
    bool ac, ar;
    // A1 or A1:B2
    int p = parseColumn(s, i, c, ac);
    if (p > 0) {
        int q = parseRow(s, p, r, ar);
        if (q > 0) {
            ref = Ref{};
            ref.kind = Ref::Cell;
            ref.c1 = ref.c2 = c;
            ref.r1 = ref.r2 = r;
            ref.ac1 = ref.ac2 = ac;
            ref.ar1 = ref.ar2 = ar;
            if (q < s.size() && s[q] == u':') {
                int c2, r2;
                bool ac2, ar2;
                int p2 = parseColumn(s, q + 1, c2, ac2);
                int q2 = p2 > 0 ? parseRow(s, p2, r2, ar2) : -1;
                if (q2 > 0 && endsToken(s, q2)) {
                    ref.kind = Ref::Area;
                    ref.c2 = c2;
                    ref.r2 = r2;
                    ref.ac2 = ac2;
                    ref.ar2 = ar2;
                    return q2;
                }
            }
            // When the part after the colon is not a cell, the first cell still counts alone. In
            // "A1:INDEX(B1,2)" this returns the position of the colon, and the scanner goes on
            // from there.
            return endsToken(s, q) ? q : -1;
        }
        // A:B
        if (p < s.size() && s[p] == u':') {
            int c2;
            bool ac2;
            int p2 = parseColumn(s, p + 1, c2, ac2);
            if (p2 > 0 && endsToken(s, p2)) {
                ref = Ref{};
                ref.kind = Ref::Columns;
                ref.c1 = c;
                ref.c2 = c2;
                ref.ac1 = ac;
                ref.ac2 = ac2;
                return p2;
            }
        }
        // Text that began with column letters cannot be a row span, so the attempt below is
        // skipped.
        return -1;
    }
    // 1:3
    p = parseRow(s, i, r, ar);
    // The colon is required, so a plain number such as 10 is never taken for a row.
    if (p > 0 && p < s.size() && s[p] == u':') {
        int r2;
        bool ar2;
        int p2 = parseRow(s, p + 1, r2, ar2);
        if (p2 > 0 && endsToken(s, p2)) {
            ref = Ref{};
            ref.kind = Ref::Rows;
            ref.r1 = r;
            ref.r2 = r2;
            ref.ar1 = ar;
            ref.ar2 = ar2;
            return p2;
        }
    }
    return -1;
}

void appendCol(QString &out, int c, bool abs)
{
    if (abs)
        out.append(u'$');
    out.append(columnName(c));
}

void appendRow(QString &out, int r, bool abs)
{
    if (abs)
        out.append(u'$');
    out.append(QString::number(r));
}

QString printRef(const Ref &ref)
{
    // Only the reference itself is replaced. A sheet prefix has already been written by the caller
    // and stays in front.
    if (ref.bad)
        return QStringLiteral("#REF!");
    QString out;
    switch (ref.kind) {
    case Ref::Cell:
        appendCol(out, ref.c1, ref.ac1);
        appendRow(out, ref.r1, ref.ar1);
        break;
    case Ref::Area:
        appendCol(out, ref.c1, ref.ac1);
        appendRow(out, ref.r1, ref.ar1);
        out.append(u':');
        appendCol(out, ref.c2, ref.ac2);
        appendRow(out, ref.r2, ref.ar2);
        break;
    case Ref::Columns:
        appendCol(out, ref.c1, ref.ac1);
        out.append(u':');
        appendCol(out, ref.c2, ref.ac2);
        break;
    case Ref::Rows:
        appendRow(out, ref.r1, ref.ar1);
        out.append(u':');
        appendRow(out, ref.r2, ref.ar2);
        break;
    }
    return out;
}

// Walks the formula; for each reference calls fn(sheet name or empty, external, ref) which may
// change the reference and the sheet name. Returns the rebuilt text.
using RefFn = std::function<void(QString &sheet, bool external, Ref &ref)>;

QString rewrite(const QString &f, const RefFn &fn)
{
    QString out;
    out.reserve(f.size() + 8);
    int i = 0;
    const int n = int(f.size());
    // Set when a bracket closes, so in "[1]Sheet1!A1" the reference after it is known to lie in
    // another workbook. The next reference, name, string or other visible character clears it,
    // while spaces do not.
    bool external = false;
    // A reference at `at`, after the sheet prefix f[prefixStart, at) naming `sheet` (or none).
    // Returns the position after it, or -1 when there is no reference there (nothing written).
    auto emitRef = [&](QString sheet, int prefixStart, int at) -> int {
        Ref ref;
        int end = parseRef(f, at, ref);
        if (end < 0)
            return -1;
        // The callback works on a copy of the name, and comparing the two shows whether it was
        // changed. An unchanged prefix is copied from the source, which keeps its original
        // quoting.
        const QString before = sheet;
        fn(sheet, external, ref);
        if (sheet != before)
            out += sheetPrefix(sheet) + u'!';
        else
            out += QStringView(f).mid(prefixStart, at - prefixStart);
        out += printRef(ref);
        return end;
    };
    while (i < n) {
        QChar c = f[i];
        if (c == u'"') {
            int j = i + 1;
            while (j < n) {
                if (f[j] == u'"') {
                    // A doubled quote is a quote character within the string, not its end. Text in
                    // strings is never searched for references, so "A1" in quotes stays as it is.
                    if (j + 1 < n && f[j + 1] == u'"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed string leaves j at n, and the minimum keeps the copy inside the formula.
            out += QStringView(f).mid(i, qMin(j + 1, n) - i);
            i = j + 1;
            external = false;
            continue;
        }
        if (c == u'[') {
            int j = f.indexOf(u']', i);
            j = j < 0 ? n : j + 1;
            out += QStringView(f).mid(i, j - i);
            i = j;
            external = true;
            continue;
        }
        // A reference may start only where no name is under way, otherwise the tail of a longer
        // word could be read as one.
        bool boundary = i == 0 || !(isNameChar(f[i - 1]) || f[i - 1] == u'$');
        if (c == u'\'' && boundary) {
            QString name;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (f[j] == u'\'') {
                    // Quotes are doubled inside a quoted sheet name, so 'Jan''s' is collected as
                    // Jan's and can be compared with the real name.
                    if (j + 1 < n && f[j + 1] == u'\'') {
                        name += u'\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                name += f[j++];
            }
            if (closed && j + 1 < n && f[j + 1] == u'!') {
                int end = emitRef(name, i, j + 2);
                // What follows may be a defined name. The prefix is then copied alone and scanning
                // resumes right after the "!".
                if (end < 0) {
                    out += QStringView(f).mid(i, j + 2 - i);
                    end = j + 2;
                }
                i = end;
                external = false;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        if (boundary && (isNameChar(c) || c == u'$')) {
            int j = i;
            while (j < n && isNameChar(f[j]))
                ++j;
            if (j > i && j < n && f[j] == u'!') {
                int end = emitRef(f.mid(i, j - i), i, j + 1);
                if (end < 0) {
                    out += QStringView(f).mid(i, j + 1 - i);
                    end = j + 1;
                }
                i = end;
                external = false;
                continue;
            }
            int end = emitRef(QString(), i, i);
            if (end >= 0) {
                i = end;
                external = false;
                continue;
            }
            // not a reference: copy the whole name so that its tail is not taken for one
            int k = i;
            // At least one character is always taken, so the scan advances. A number such as 1E5
            // passes here whole, so its "E5" is not mistaken for a cell.
            while (k < n && (isNameChar(f[k]) || f[k] == u'$'))
                ++k;
            out += QStringView(f).mid(i, k - i);
            i = k;
            external = false;
            continue;
        }
        out += c;
        ++i;
        if (!c.isSpace())
            external = false;
    }
    return out;
}

// Moves one coordinate pair (first, last) of a reference for an insert or delete along its axis.
// Returns false when the reference is deleted whole.
bool shiftSpan(int &first, int &last, bool single, const RefEdit &e, int max)
{
    bool insert = e.kind == RefEdit::InsertRows || e.kind == RefEdit::InsertColumns;
    if (insert) {
        // The ends move independently, so an insert inside a span widens it: 2 to 5 with two
        // inserted at 4 becomes 2 to 7. A start pushed off the sheet deletes the reference, while
        // an end is only cut back.
        if (first >= e.at)
            first += e.count;
        if (last >= e.at)
            last += e.count;
        if (first > max)
            return false;
        last = qMin(last, max);
        return true;
    }
    int delFirst = e.at, delLast = e.at + e.count - 1;
    auto inDel = [&](int v) { return v >= delFirst && v <= delLast; };
    if (single) {
        if (inDel(first))
            return false;
        if (first > delLast)
            first -= e.count;
        last = first;
        return true;
    }
    // A deleted start moves to the first place after the gap and a deleted end to the last one
    // before it. Deleting 2 to 4 turns 3 to 8 into 2 to 5. A span of 3 to 4 gives 2 and 1, and the
    // crossed ends mean nothing is left.
    int nf = inDel(first) ? delFirst : (first > delLast ? first - e.count : first);
    int nl = inDel(last) ? delFirst - 1 : (last > delLast ? last - e.count : last);
    if (nl < nf)
        return false;
    first = nf;
    last = nl;
    return true;
}

} // namespace

QString sheetPrefix(const QString &sheetName)
{
    // The result has no "!", which the caller adds. An empty name or one starting with a digit is
    // always quoted.
    bool plain = !sheetName.isEmpty() && !sheetName[0].isDigit();
    for (QChar c : sheetName)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'.'))
            plain = false;
    // a name that reads as a cell reference must be quoted too
    if (plain) {
        Ref r;
        // The whole name must parse, not just its beginning. A sheet called "Q1" reads as column
        // 17, row 1, and unquoted it could be confused with that cell.
        if (parseRef(sheetName, 0, r) == sheetName.size())
            plain = false;
    }
    if (plain)
        return sheetName;
    QString q = sheetName;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

namespace {

// Whether a span on the axis across the edit lies inside the edit's band.
bool inBand(int first, int last, const RefEdit &e)
{
    // Limits are inclusive, and a span partly outside the band does not count as inside, so such
    // references stay put.
    return !e.banded() || (first >= e.lo && last <= e.hi);
}

} // namespace

QString shiftReferences(const QString &formula, const QString &ownSheet, const QString &changedSheet,
                        const RefEdit &edit)
{
    const bool rows = edit.rows();
    return rewrite(formula, [&](QString &sheet, bool external, Ref &ref) {
        if (external)
            return;
        // A reference without a prefix belongs to the sheet its formula stands on, which is why
        // the same text can need a change on one sheet and none on another.
        const QString &target = sheet.isEmpty() ? ownSheet : sheet;
        if (target.isEmpty() || target.compare(changedSheet, Qt::CaseInsensitive) != 0)
            return;
        if (rows) {
            // Whole columns cover every row, so a row edit cannot move them, and whole rows reach
            // outside any band. With a band of columns 2 to 4, C5 moves but A5 and C5:E5 do not.
            // The "$" marks play no part, as the cells themselves move.
            if (ref.kind == Ref::Columns || (edit.banded() && ref.kind == Ref::Rows) || !inBand(ref.c1, ref.c2, edit))
                return;
            if (!shiftSpan(ref.r1, ref.r2, ref.kind == Ref::Cell, edit, MaxRows))
                ref.bad = true;
        } else {
            if (ref.kind == Ref::Rows || (edit.banded() && ref.kind == Ref::Columns) || !inBand(ref.r1, ref.r2, edit))
                return;
            if (!shiftSpan(ref.c1, ref.c2, ref.kind == Ref::Cell, edit, MaxColumns))
                ref.bad = true;
        }
    });
}

bool shiftArea(Range &area, const RefEdit &edit)
{
    const bool rows = edit.rows();
    // True means the area still exists, whether it moved or not. After false its coordinates may
    // be half changed and must not be used.
    if (rows ? area.isWholeColumns() : area.isWholeRows())
        return true;
    if (edit.banded() && (rows ? area.isWholeRows() : area.isWholeColumns()))
        return true;
    if (rows ? !inBand(area.col1, area.col2, edit) : !inBand(area.row1, area.row2, edit))
        return true;
    int &first = rows ? area.row1 : area.col1;
    int &last = rows ? area.row2 : area.col2;
    // The span form suits one cell as well: deleting row 5 turns 5 to 5 into 5 and 4, which is
    // reported as deleted.
    return shiftSpan(first, last, false, edit, rows ? MaxRows : MaxColumns);
}

QString shiftAreaList(const QString &sqref, const RefEdit &edit)
{
    QStringList out;
    for (const QString &part : sqref.split(u' ', Qt::SkipEmptyParts)) {
        Range r;
        try {
            r = Range(part);
        } catch (const WorkbookError &) {
            out << part;   // not ours to judge
            continue;
        }
        if (shiftArea(r, edit))
            out << r.address();
    }
    // Deleted areas are left out, so an empty result means none remained, or that the list was
    // empty to begin with.
    return out.join(u' ');
}

QString translateReferences(const QString &formula, int dRows, int dCols)
{
    if (dRows == 0 && dCols == 0)
        return formula;
    return rewrite(formula, [&](QString &, bool external, Ref &ref) {
        if (external)
            return;
        auto move = [](int &v, bool abs, int d, int max) {
            // A coordinate marked with "$" keeps its value but is still checked against the
            // sheet's limits.
            if (!abs)
                v += d;
            return v >= 1 && v <= max;
        };
        bool ok = true;
        // Whole columns have 0 as their rows, which would fail the range check and wrongly turn
        // the reference into #REF!.
        if (ref.kind != Ref::Columns) {
            ok = move(ref.r1, ref.ar1, dRows, MaxRows) && ok;
            // The call stands before `ok`, so it runs even after an earlier failure. One
            // coordinate off the sheet is enough to spoil the reference: A1 moved one column left
            // gives column 0 and prints as #REF!.
            ok = move(ref.r2, ref.ar2, dRows, MaxRows) && ok;
        }
        if (ref.kind != Ref::Rows) {
            ok = move(ref.c1, ref.ac1, dCols, MaxColumns) && ok;
            ok = move(ref.c2, ref.ac2, dCols, MaxColumns) && ok;
        }
        if (!ok)
            ref.bad = true;
    });
}

QString renameSheetReferences(const QString &formula, const QString &oldName, const QString &newName)
{
    return rewrite(formula, [&](QString &sheet, bool external, Ref &) {
        // References without a prefix need no change, since they follow their own sheet. Setting
        // the name makes rewrite print a new prefix, with quotes if the new name needs them.
        if (!external && !sheet.isEmpty() && sheet.compare(oldName, Qt::CaseInsensitive) == 0)
            sheet = newName;
    });
}

} // namespace common::xlsx
