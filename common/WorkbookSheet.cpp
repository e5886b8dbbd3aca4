/*
 * Carries out a worksheet's edits: cell values, copying, inserting and deleting, formats, sizes,
 * page setup and pictures. Rows sit in a vector at index row - 1, and a row's cells are kept in
 * column order because they are found by binary search; edits here must keep that order. Cells
 * hold indexes into shared strings, formulas and styles, so a changed format means another style
 * number. Inserting and deleting first move cells, merges and pictures, then pass the same edit to
 * shiftAll. Page setup is read from and written to the sheet's XML directly.
 */
#include "common/Workbook.h"

#include "common/XlsxInternal.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace common {

using namespace xlsx;

namespace {

WorkbookError badArg(const QString &m)
{
    return WorkbookError(WorkbookError::Kind::BadArgument, m);
}

// Rows and columns count from 1. Callers also pass the far corner of an area, or a fixed 1 for the
// direction they do not care about.
void checkCell(int row, int col)
{
    if (row < 1 || row > MaxRows || col < 1 || col > MaxColumns)
        throw badArg(QStringLiteral("Ячейка (%1, %2) вне листа").arg(row).arg(col));
}

// Gives the first cell at or after col, which is also the place to insert that column. Called with
// the last column + 1 it gives the end of a span. Needs the cells in column order.
std::vector<Cell>::iterator findPos(std::vector<Cell> &cells, int col)
{
    return std::lower_bound(cells.begin(), cells.end(), col, [](const Cell &c, int v) { return c.col < v; });
}

std::vector<Cell>::const_iterator findPos(const std::vector<Cell> &cells, int col)
{
    return std::lower_bound(cells.begin(), cells.end(), col, [](const Cell &c, int v) { return c.col < v; });
}

const Cell *findCell(const SheetData &s, int row, int col)
{
    const Row *r = s.row(row);
    if (!r)
        return nullptr;
    auto it = findPos(r->cells, col);
    // The search may stop at a later column when this one has no cell, so the column is compared
    // before the cell is returned.
    return it != r->cells.end() && it->col == col ? &*it : nullptr;
}

// The format a cell not yet stored would show: the row's own if it has one, else the column's,
// else 0. A negative style means none is set. row may be null.
quint32 baseStyle(const SheetData &s, const Row *row, int col)
{
    if (row && row->style >= 0)
        return quint32(row->style);
    auto it = s.cols.find(col);
    if (it != s.cols.end() && it->second.style >= 0)
        return quint32(it->second.style);
    return 0;
}

// Puts an opaque alpha in front and pads to six digits: 0x0000FF becomes "FF0000FF". Bits above
// the lowest 24 are dropped.
QString argb(quint32 rgb)
{
    return QStringLiteral("FF%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// Remembers which style an edit turned another into, so many cells of one format cost one
// Styles::apply. The key is the old style alone: a cache may serve one edit only, and must not be
// shared between different ones.
quint32 cachedStyle(QHash<quint32, quint32> &cache, Styles &styles, quint32 style, const StyleEdit &e)
{
    auto it = cache.constFind(style);
    if (it != cache.constEnd())
        return it.value();
    quint32 n = styles.apply(style, e);
    cache.insert(style, n);
    return n;
}

// Counted in UTF-16 units, as QString::size does.
constexpr qsizetype kMaxTextLength = 32767;
// The day counts of 01.03.1900 and of the day after 31.12.9999: the spreadsheet counts a
// 29.02.1900 that never was, so earlier dates would show a day off, and it ends with 9999.
constexpr double kFirstDay = 61, kEndDay = 2958466;

bool isGeneralFormat(const QString &code)
{
    return code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
}

// Refuses a value a spreadsheet cannot hold, before anything is written.
void checkValue(const CellValue &v)
{
    // An error value is held as its text, so it is matched against the codes a workbook knows; the
    // comparison is exact, letter case included.
    if (v.type() == CellValue::Type::Error) {
        static const QStringList known = {
            QStringLiteral("#NULL!"), QStringLiteral("#DIV/0!"), QStringLiteral("#VALUE!"),
            QStringLiteral("#REF!"), QStringLiteral("#NAME?"), QStringLiteral("#NUM!"),
            QStringLiteral("#N/A"), QStringLiteral("#GETTING_DATA")};
        if (!known.contains(v.text()))
            throw badArg(QStringLiteral("Неизвестный код ошибки \"%1\"").arg(v.text()));
    } else if (v.isDate() && !(v.number() >= kFirstDay && v.number() < kEndDay)) {
        throw badArg(QStringLiteral("Дата %1 вне пределов, которые хранит книга (01.03.1900 .. 31.12.9999)")
                         .arg(v.toString()));
    }
}

// Puts a value into a cell that already carries its format; returns false when the cell ends up
// empty and without format (the caller drops it).
bool storeValue(BookData &b, SheetData &s, Cell &cell, const CellValue &v)
{
    // Read before the switch overwrites kind and idx. idx points into the formulas for a formula
    // cell but into the strings for text and errors, so its meaning depends on the kind it was
    // stored with.
    const bool wasFormula = cell.kind == CellKind::Formula;
    const quint32 oldFormula = wasFormula ? cell.idx : 0;
    switch (v.type()) {
    case CellValue::Type::Empty:
        cell.kind = CellKind::Blank;
        cell.num = 0;
        break;
    case CellValue::Type::Number:
        // A number cell cannot hold infinity or NaN, so these are stored as the error #NUM!.
        if (!std::isfinite(v.number())) {
            cell.kind = CellKind::Error;
            cell.idx = b.strings.add(QStringLiteral("#NUM!"));
            break;
        }
        // A date is stored as its day count. It gets a date format only where the cell has the
        // general one; a cell with another format keeps it.
        cell.kind = CellKind::Number;
        cell.num = v.number();
        // "General" by its code: a template saved by LibreOffice gives it an id of its own
        if (v.isDate() && isGeneralFormat(b.styles.numFmtCode(b.styles.info(cell.style).numFmtId))) {
            StyleEdit e;
            e.numFmt = v.hasTimeOfDay() ? QStringLiteral("dd.mm.yyyy hh:mm") : QStringLiteral("dd.mm.yyyy");
            cell.style = cachedStyle(v.hasTimeOfDay() ? b.dateTimeCache : b.dateCache, b.styles, cell.style, e);
        }
        break;
    case CellValue::Type::Text: {
        const QString &t = v.text();
        // A leading apostrophe is not stored as text, so it does not count: such a text may be
        // 32768 units long. If the cut would fall between the halves of a surrogate pair, one unit
        // less is kept.
        if (t.size() > kMaxTextLength) {
            // the spreadsheet holds no more in a cell: the rest is cut off
            qsizetype keep = kMaxTextLength + (t.startsWith(u'\'') ? 1 : 0);
            if (keep < t.size() && t[keep - 1].isHighSurrogate())
                --keep;
            // The shortened text comes back into this function once. With an apostrophe it is
            // still 32768 long and enters this block again, but keep then equals its size and the
            // recursion ends.
            if (keep < t.size())
                return storeValue(b, s, cell, CellValue(t.left(keep)));
        }
        // The apostrophe becomes the quotePrefix format and the rest is stored as text: "'007"
        // keeps "007". An apostrophe alone leaves a blank cell with that format.
        if (t.startsWith(u'\'')) {
            StyleEdit e;
            e.quotePrefix = true;
            cell.style = cachedStyle(b.quoteCache, b.styles, cell.style, e);
            if (t.size() == 1) {
                cell.kind = CellKind::Blank;
                cell.num = 0;
                break;
            }
            cell.kind = CellKind::String;
            cell.idx = b.strings.add(t.mid(1));
            break;
        }
        if (t.isEmpty()) {
            cell.kind = CellKind::Blank;
            cell.num = 0;
            break;
        }
        cell.kind = CellKind::String;
        cell.idx = b.strings.add(t);
        break;
    }
    case CellValue::Type::Bool:
        cell.kind = CellKind::Bool;
        cell.num = v.boolean() ? 1 : 0;
        break;
    case CellValue::Type::Error:
        cell.kind = CellKind::Error;
        cell.idx = b.strings.add(v.text());
        break;
    case CellValue::Type::Formula:
        // A formula written over a formula takes over its slot, and the array entry of the old one
        // is dropped with it. Otherwise a slot is added at the end. Slots are not removed when a
        // value replaces a formula, since other cells' indexes into the list would shift.
        if (wasFormula) {
            s.formulas[oldFormula] = v.text();
            s.arrays.erase(oldFormula);
            cell.idx = oldFormula;
        } else {
            cell.idx = quint32(s.formulas.size());
            s.formulas.push_back(v.text());
        }
        cell.kind = CellKind::Formula;
        break;
    }
    return cell.kind != CellKind::Blank || cell.style != 0;
}

// Every column c1..c2 of the row gets a cell (blank with the row's or column's format).
void ensureCells(const SheetData &s, Row &row, int c1, int c2)
{
    auto lo = findPos(row.cells, c1);
    auto hi = findPos(row.cells, c2 + 1);
    // Columns are distinct and in order, so as many cells as the span is wide means there are no
    // gaps. For B..E that is 4.
    if (hi - lo == c2 - c1 + 1)
        return;
    // The full strip is built aside and swapped in at once, instead of inserting gap by gap. With
    // B and D present, B..E becomes B, a new C, D, a new E. The old cells must be copied before
    // the erase below makes e and hi invalid.
    std::vector<Cell> mid;
    mid.reserve(std::size_t(c2 - c1 + 1));
    auto e = lo;
    for (int c = c1; c <= c2; ++c) {
        if (e != hi && e->col == c) {
            mid.push_back(*e++);
            continue;
        }
        Cell cell;
        cell.col = c;
        cell.style = baseStyle(s, &row, c);
        cell.kind = CellKind::Blank;
        cell.num = 0;
        mid.push_back(cell);
    }
    auto pos = row.cells.erase(lo, hi);
    row.cells.insert(pos, mid.begin(), mid.end());
}

// Glyph widths in pixels of the standard 11-point font, as far as a column width needs them.
double glyphPixels(QChar ch)
{
    static const QString narrow = QStringLiteral(".,:;'!|ilj`");
    static const QString slim = QStringLiteral("-()[]{}/\\\"frtI ");
    static const QString wide = QStringLiteral("mwMW%@шщжыюфШЩЖЫЮФ");
    // The order of these tests matters: "I" must be found among the slim letters, and "M", "W" or
    // "Щ" among the wide ones, before the general test for capitals.
    if (ch.isDigit())
        return 7;
    if (narrow.contains(ch))
        return 3;
    if (slim.contains(ch))
        return 4.5;
    if (wide.contains(ch))
        return 11;
    if (ch.isUpper())
        return 8.5;
    return 7;
}

// Measures the widest line of a text. The glyph widths are for 11 points, so the sum is scaled:
// "100" at 22 points is 21 * 2 = 42 pixels, in bold 42 * 1.08 = 45.36.
double textPixels(const QString &text, double size, bool bold)
{
    double best = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        double px = 0;
        for (QChar ch : line)
            px += glyphPixels(ch);
        best = qMax(best, px);
    }
    return best * size / 11.0 * (bold ? 1.08 : 1.0);
}

QString headerSection(const QString &all, QChar which)
{
    // "&L...&C...&R..." with "&&" for an ampersand; text before any marker is centred
    QChar current = u'C';
    QString out;
    // From "Итог&RСтр. &P" the centre gets "Итог" and the right side "Стр. &P". Codes other than
    // the three markers are copied with their "&", so headerText can write them back unchanged.
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] == u'&' && i + 1 < all.size()) {
            QChar n = all[i + 1];
            if (n == u'L' || n == u'C' || n == u'R') {
                current = n;
                ++i;
                continue;
            }
            if (current == which) {
                out += all[i];
                out += n;
            }
            // Steps over the pair's second character. Without it the second "&" of "&&L" would be
            // read as the start of a left marker.
            ++i;
            continue;
        }
        if (current == which)
            out += all[i];
    }
    return out;
}

// The reverse of headerSection. Each part that has text gets its marker, the centre too, so text
// that was read without a marker comes back with "&C". Three empty parts give an empty string,
// which setPageSetup takes as no header.
QString headerText(const QString &l, const QString &c, const QString &r)
{
    QString s;
    if (!l.isEmpty())
        s += QStringLiteral("&L") + l;
    if (!c.isEmpty())
        s += QStringLiteral("&C") + c;
    if (!r.isEmpty())
        s += QStringLiteral("&R") + r;
    return s;
}

// "1:6", "$1:$6", "A:B" -> "$1:$6" / "$A:$B"; empty stays empty.
QString titleSpan(const QString &text, bool rows)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // A single row or column is a span of itself: "4" becomes "4:4" and leaves as "$4:$4".
    if (!t.contains(u':'))
        t = t + u':' + t;
    Range r(t);
    if (rows) {
        if (!r.isWholeRows())
            throw badArg(QStringLiteral("Неверные строки заголовка печати \"%1\"").arg(text));
        return QStringLiteral("$%1:$%2").arg(r.row1).arg(r.row2);
    }
    if (!r.isWholeColumns())
        throw badArg(QStringLiteral("Неверные столбцы заголовка печати \"%1\"").arg(text));
    return QStringLiteral("$%1:$%2").arg(columnName(r.col1), columnName(r.col2));
}

// Print titles are kept as a workbook-wide defined name tied to a sheet by its index from 0. A
// name without localSheetId reads as -1 and so matches no sheet. With create false a missing name
// gives an empty node, which tests as false.
pugi::xml_node printTitlesName(BookData &b, int sheetIndex0, bool create)
{
    pugi::xml_node dn = b.definedNames(create);
    if (!dn)
        return {};
    for (pugi::xml_node n : dn.children("definedName"))
        if (std::string_view(n.attribute("name").value()) == "_xlnm.Print_Titles"
            && n.attribute("localSheetId").as_int(-1) == sheetIndex0)
            return n;
    if (!create)
        return {};
    pugi::xml_node n = dn.append_child("definedName");
    n.append_attribute("name").set_value("_xlnm.Print_Titles");
    n.append_attribute("localSheetId").set_value(sheetIndex0);
    return n;
}

} // namespace

// ---------------------------------------------------------------- cells

CellValue Worksheet::value(int row, int col) const
{
    checkCell(row, col);
    // A cell that is not stored and a blank one both read as empty. A date comes back as a plain
    // number, since the cell holds just the day count and its format.
    const Cell *c = findCell(*d, row, col);
    if (!c)
        return {};
    switch (c->kind) {
    case CellKind::Blank: return {};
    case CellKind::Number: return CellValue(c->num);
    case CellKind::String: return CellValue(b->strings.text(c->idx));
    case CellKind::Bool: return CellValue(c->num != 0);
    case CellKind::Error: return CellValue::error(b->strings.text(c->idx));
    case CellKind::Formula: return CellValue::formula(d->formulas[c->idx]);
    }
    return {};
}

// Checks come before any change. Writing an empty value where there is no row or cell creates
// neither, so clearing does not stretch the sheet.
void Worksheet::setValue(int row, int col, const CellValue &v)
{
    checkCell(row, col);
    checkValue(v);
    Row *existing = d->row(row);
    if (!existing && v.isEmpty())
        return;
    Row &r = d->ensureRow(row);
    auto it = findPos(r.cells, col);
    if (it == r.cells.end() || it->col != col) {
        if (v.isEmpty())
            return;
        // The new cell takes the row's or column's format before storeValue runs, because that
        // function decides by the format whether a date needs one.
        Cell cell;
        cell.col = col;
        cell.style = baseStyle(*d, &r, col);
        cell.kind = CellKind::Blank;
        cell.num = 0;
        it = r.cells.insert(it, cell);
    }
    if (!storeValue(*b, *d, *it, v))
        r.cells.erase(it);
}

// Writes a rectangle of values row by row. Corners and all values are checked first, so a value
// that checkValue refuses leaves the sheet as it was. For each row the new strip is built aside
// and then put in place of the old cells.
void Worksheet::setBlock(int row, int col, const Block &block)
{
    checkCell(row, col);
    checkCell(row + block.rows() - 1, col + block.columns() - 1);
    for (int i = 1; i <= block.rows(); ++i)
        for (int j = 1; j <= block.columns(); ++j)
            checkValue(block(i, j));
    const int n = block.columns();
    const int c1 = col, c2 = col + n - 1;
    // The columns' formats are looked up once for the whole block; a row with a format of its own
    // still overrides them in the loop.
    std::vector<quint32> colStyles(std::size_t(n), 0);
    for (int j = 0; j < n; ++j)
        colStyles[std::size_t(j)] = baseStyle(*d, nullptr, c1 + j);
    // Asks for the last row up front, because the loop indexes the rows directly and holds a
    // reference into the vector.
    d->ensureRow(row + block.rows() - 1);
    std::vector<Cell> mid;
    mid.reserve(std::size_t(n));
    for (int i = 0; i < block.rows(); ++i) {
        Row &r = d->rows[std::size_t(row - 1 + i)];
        auto lo = findPos(r.cells, c1);
        auto hi = lo;
        while (hi != r.cells.end() && hi->col <= c2)
            ++hi;
        mid.clear();
        auto e = lo;
        for (int j = 0; j < n; ++j) {
            const int c = c1 + j;
            Cell cell;
            if (e != hi && e->col == c) {
                cell = *e++;
            } else {
                cell.col = c;
                cell.style = r.style >= 0 ? quint32(r.style) : colStyles[std::size_t(j)];
                cell.kind = CellKind::Blank;
                cell.num = 0;
            }
            // A cell that ends up blank and without format is left out, so mid may be shorter than
            // the block is wide.
            if (storeValue(*b, *d, cell, block(i + 1, j + 1)))
                mid.push_back(cell);
        }
        // With equal counts the old cells are overwritten in place; otherwise the cells to the
        // right have to move, which erase and insert do.
        if (hi - lo == std::ptrdiff_t(mid.size())) {
            std::copy(mid.begin(), mid.end(), lo);
        } else {
            auto pos = r.cells.erase(lo, hi);
            r.cells.insert(pos, mid.begin(), mid.end());
        }
    }
}

// Empties the cells but keeps their formats; a blank cell with format 0 carries nothing and is
// removed. The range is cut to the rows stored, so a whole column does not run to the end of the
// sheet.
void Worksheet::clearValues(const Range &range)
{
    int last = qMin(range.row2, int(d->rows.size()));
    for (int row = range.row1; row <= last; ++row) {
        Row &r = d->rows[std::size_t(row - 1)];
        auto it = findPos(r.cells, range.col1);
        while (it != r.cells.end() && it->col <= range.col2) {
            it->kind = CellKind::Blank;
            it->num = 0;
            if (it->style == 0)
                it = r.cells.erase(it);
            else
                ++it;
        }
    }
}

// Searches from the bottom and skips rows that isDefault reports as carrying nothing, so spare
// rows left at the end by earlier edits do not count.
int Worksheet::lastRow() const
{
    for (int i = int(d->rows.size()); i >= 1; --i)
        if (!d->rows[std::size_t(i - 1)].isDefault())
            return i;
    return 0;
}

// The last cell of a row is its rightmost, thanks to the column order. Blank cells with a format
// count, and so does a column with a format but no cells; a column that has only a width does not.
int Worksheet::lastColumn() const
{
    int c = 0;
    for (const Row &r : d->rows)
        if (!r.cells.empty())
            c = qMax(c, r.cells.back().col);
    if (!d->cols.empty())
        for (const auto &[col, info] : d->cols)
            if (info.style > 0)
                c = qMax(c, col);
    return c;
}

// ---------------------------------------------------------------- structure

namespace {

// A whole-row or whole-column range cut down to what the sheet uses.
Range usedPart(const Worksheet &w, const Range &r)
{
    // At least one row or column remains, so callers get a valid range even from an unused sheet:
    // "A:C" there becomes A1:C1.
    Range out = r;
    if (r.isWholeColumns())
        out.row2 = qMax(1, w.lastRow());
    if (r.isWholeRows())
        out.col2 = qMax(1, w.lastColumn());
    return out;
}

} // namespace

// Copies in two phases: cells, formula texts, heights and merges of the source are first gathered
// into local lists, then the destination is cleared and filled. Because nothing is read from the
// source after the first write, the two ranges may overlap on one sheet. Values, formats, merges
// and set row heights are carried over.
void Worksheet::copyRange(const Range &sourceIn, Worksheet &destSheet, const Range &destIn)
{
    if (destSheet.b != b)
        throw badArg(QStringLiteral("Копирование между разными книгами не поддерживается"));
    const Range src = usedPart(*this, sourceIn);
    Range dstArea = usedPart(destSheet, destIn);
    // Whole rows (columns) onto whole rows (columns) are copied whole: as wide (tall) as the
    // source uses, never repeated to the destination's own used size, and the destination's
    // cells beyond that are emptied as the source's are.
    Range clear = dstArea;
    if (sourceIn.isWholeRows() && destIn.isWholeRows()) {
        dstArea.col2 = src.col2;
        clear.col2 = MaxColumns;
    }
    if (sourceIn.isWholeColumns() && destIn.isWholeColumns()) {
        dstArea.row2 = src.row2;
        clear.row2 = MaxRows;
    }
    const int sr = src.rowCount(), sc = src.columnCount();
    // The source is repeated when the destination is a whole multiple of it. A source of 2 rows
    // fills 6 rows three times; 5 rows are no multiple, so it is copied once from the top left
    // corner, as it is when the destination is smaller.
    const int tilesR = (dstArea.rowCount() >= sr && dstArea.rowCount() % sr == 0) ? dstArea.rowCount() / sr : 1;
    const int tilesC = (dstArea.columnCount() >= sc && dstArea.columnCount() % sc == 0) ? dstArea.columnCount() / sc : 1;
    const int top = dstArea.row1, left = dstArea.col1;
    checkCell(top + tilesR * sr - 1, left + tilesC * sc - 1);

    // The formula travels as text because idx points into the source sheet's own list. An array of
    // {0, 0} means the formula had no array entry.
    struct SrcCell
    {
        Cell cell;
        QString formula;
        std::pair<int, int> array{0, 0};
    };
    std::vector<std::vector<SrcCell>> rows(static_cast<std::size_t>(sr));
    std::vector<double> heights(static_cast<std::size_t>(sr), -1.0);
    for (int i = 0; i < sr; ++i) {
        const Row *r = d->row(src.row1 + i);
        if (!r)
            continue;
        // Only heights set explicitly are carried over; the -1 left for other rows tells the
        // writing loop not to touch the destination's height.
        if (r->customHeight && r->height >= 0)
            heights[std::size_t(i)] = r->height;
        for (auto it = findPos(r->cells, src.col1); it != r->cells.end() && it->col <= src.col2; ++it) {
            SrcCell c{*it, {}};
            // From here on the column counts from 0 within the source, so that each repetition
            // just adds its own left edge.
            c.cell.col -= src.col1;
            if (it->kind == CellKind::Formula) {
                c.formula = d->formulas[it->idx];
                if (auto a = d->arrays.find(it->idx); a != d->arrays.end())
                    c.array = a->second;
            }
            rows[std::size_t(i)].push_back(c);
        }
    }
    std::vector<Range> merges;
    // A merged area that reaches beyond the source is not copied, not even in part.
    for (const Range &m : d->merges)
        if (src.contains(m))
            merges.push_back(m);

    SheetData &dd = *destSheet.d;
    const Range whole(top, left, top + tilesR * sr - 1, left + tilesC * sc - 1);
    // The two differ only for whole rows onto whole rows or whole columns onto whole columns. The
    // cells beyond the copied part are then emptied in the rows stored, and merges there are
    // dropped.
    if (clear != dstArea) {
        for (int row = clear.row1; row <= qMin(clear.row2, int(dd.rows.size())); ++row) {
            auto &cells = dd.rows[std::size_t(row - 1)].cells;
            cells.erase(findPos(cells, clear.col1), findPos(cells, clear.col2 + 1));
        }
        dd.merges.erase(std::remove_if(dd.merges.begin(), dd.merges.end(),
                                       [&](const Range &m) { return m.intersects(clear); }),
                        dd.merges.end());
    }
    // Merges that touch the destination go as a whole, even when part of them lies outside, so
    // that those added at the end overlap none.
    dd.merges.erase(std::remove_if(dd.merges.begin(), dd.merges.end(),
                                   [&](const Range &m) { return m.intersects(whole); }),
                    dd.merges.end());
    dd.ensureRow(whole.row2);
    std::vector<Cell> mid;
    for (int t = 0; t < tilesR; ++t) {
        for (int i = 0; i < sr; ++i) {
            const int destRow = top + t * sr + i;
            Row &r = dd.rows[std::size_t(destRow - 1)];
            mid.clear();
            for (int u = 0; u < tilesC; ++u) {
                const int destLeft = left + u * sc;
                for (const SrcCell &c : rows[std::size_t(i)]) {
                    Cell cell = c.cell;
                    cell.col += destLeft;
                    if (cell.kind == CellKind::Formula) {
                        // Each repetition gets a formula slot of its own, with the text translated
                        // by that copy's distance from the source: a formula from row 5 written to
                        // row 8 is translated by 3 rows.
                        cell.idx = quint32(dd.formulas.size());
                        dd.formulas.push_back(translateReferences(c.formula, destRow - (src.row1 + i),
                                                                  destLeft - src.col1));
                        if (c.array.first > 0)
                            dd.arrays[cell.idx] = c.array;
                    }
                    mid.push_back(cell);
                }
            }
            auto lo = findPos(r.cells, whole.col1);
            auto hi = lo;
            while (hi != r.cells.end() && hi->col <= whole.col2)
                ++hi;
            // The whole strip is replaced, so a column where the source has no cell ends up
            // without one here too.
            auto pos = r.cells.erase(lo, hi);
            r.cells.insert(pos, mid.begin(), mid.end());
            if (heights[std::size_t(i)] >= 0) {
                r.height = heights[std::size_t(i)];
                r.customHeight = true;
            }
        }
    }
    for (int t = 0; t < tilesR; ++t)
        for (int u = 0; u < tilesC; ++u)
            for (const Range &m : merges) {
                // Source merges are added once per repetition, moved by its offset. With the
                // source at row 1, two rows high and the destination at row 10, the second copy
                // moves them by 10 + 2 - 1 = 11 rows.
                int dr = top + t * sr - src.row1, dc = left + u * sc - src.col1;
                dd.merges.push_back(Range(m.row1 + dr, m.col1 + dc, m.row2 + dr, m.col2 + dc));
            }
}

namespace {

// Moves a span along one axis for a delete of `count` at `at`; false when nothing is left.
bool deleteSpan(int &first, int &last, int at, int count)
{
    // An end inside the deleted part snaps to its edge. Deleting 3 at 5 removes 5..7: a span 4..6
    // becomes 4..4, and 6..9 becomes 5..6. A span 5..7 gives first 5 and last 4, so nothing is
    // left.
    int delLast = at + count - 1;
    int nf = first >= at && first <= delLast ? at : (first > delLast ? first - count : first);
    int nl = last >= at && last <= delLast ? at - 1 : (last > delLast ? last - count : last);
    if (nl < nf)
        return false;
    first = nf;
    last = nl;
    return true;
}

// Works for rows and columns alike through the references f and l. Inserting 2 at 3 moves 3..4 to
// 5..6 and stretches 2..4 to 2..6. An area pushed off the sheet is dropped, one that crosses its
// edge is cut, and one reduced to a single cell is no merge any more.
void moveMerges(std::vector<Range> &merges, bool rows, int at, int count, bool insert)
{
    std::vector<Range> out;
    for (Range m : merges) {
        int &f = rows ? m.row1 : m.col1;
        int &l = rows ? m.row2 : m.col2;
        int nf = f, nl = l;
        if (insert) {
            if (nf >= at) {
                nf += count;
                nl += count;
            } else if (nl >= at) {
                nl += count;
            }
            if (nf > (rows ? MaxRows : MaxColumns))
                continue;
            nl = qMin(nl, rows ? MaxRows : MaxColumns);
        } else if (!deleteSpan(nf, nl, at, count)) {
            continue;
        }
        f = nf;
        l = nl;
        if (m.rowCount() > 1 || m.columnCount() > 1)
            out.push_back(m);
    }
    merges.swap(out);
}

} // namespace

void Worksheet::insertRows(int row, int count)
{
    if (row < 1 || row > MaxRows || count < 1)
        throw badArg(QStringLiteral("Неверная вставка строк: %1, %2").arg(row).arg(count));
    // Rows beyond the stored ones have nothing to move. Inserting right after the last stored row
    // is still done, so that the new rows can take over its look.
    if (row - 1 <= int(d->rows.size())) {
        // New rows take the format and height of the row above, with blank cells where it has
        // formatted ones. The model row is built as a copy because the insert below may move the
        // whole vector.
        Row proto;
        if (const Row *above = d->row(row - 1)) {
            proto.style = above->style;
            proto.height = above->height;
            proto.customHeight = above->customHeight;
            for (const Cell &c : above->cells)
                if (c.style != 0) {
                    Cell blank = c;
                    blank.kind = CellKind::Blank;
                    blank.num = 0;
                    proto.cells.push_back(blank);
                }
        }
        d->rows.insert(d->rows.begin() + (row - 1), std::size_t(count), proto);
        // What was pushed past the last possible row is lost.
        if (d->rows.size() > std::size_t(MaxRows))
            d->rows.resize(std::size_t(MaxRows));
    }
    // Merges are moved the same way whether or not rows are stored there, since they are kept
    // apart from the rows.
    moveMerges(d->merges, true, row, count, true);
    for (Picture &p : d->pictures)
        if (p.row >= row)
            p.row = qMin(p.row + count, MaxRows);
    b->shiftAll(*d, RefEdit{RefEdit::InsertRows, row, count});
}

void Worksheet::deleteRows(int row, int count)
{
    if (row < 1 || row > MaxRows || count < 1)
        throw badArg(QStringLiteral("Неверное удаление строк: %1, %2").arg(row).arg(count));
    // Cut to the end of the sheet first; the vector, merges, pictures and shiftAll below then work
    // with the same count.
    count = qMin(count, MaxRows - row + 1);
    if (row - 1 < int(d->rows.size())) {
        auto first = d->rows.begin() + (row - 1);
        // Compares what is left with the count before moving the iterator. With 10 rows stored and
        // a delete at 8, 3 remain: a count of 2 ends at first + 2, a count of 5 at the end of the
        // vector.
        auto last = d->rows.size() - std::size_t(row - 1) > std::size_t(count) ? first + count : d->rows.end();
        d->rows.erase(first, last);
    }
    moveMerges(d->merges, true, row, count, false);
    // A picture anchored inside the deleted rows goes to the first of them, and one below moves
    // up. Deleting 5..7 takes a picture from row 6 to 5 and one from row 9 to 6.
    for (Picture &p : d->pictures)
        if (p.row >= row)
            p.row = p.row >= row + count ? p.row - count : row;
    b->shiftAll(*d, RefEdit{RefEdit::DeleteRows, row, count});
}

void Worksheet::insertColumns(int col, int count)
{
    if (col < 1 || col > MaxColumns || count < 1)
        throw badArg(QStringLiteral("Неверная вставка столбцов: %1, %2").arg(col).arg(count));
    // In each row the cells from col on move right. Those now past the last column are at the back
    // of the vector, because order is kept, and are taken off there.
    for (Row &r : d->rows) {
        auto pos = findPos(r.cells, col);
        for (auto it = pos; it != r.cells.end(); ++it)
            it->col += count;
        while (!r.cells.empty() && r.cells.back().col > MaxColumns)
            r.cells.pop_back();
        // Searched again because the pop_back calls may have made the earlier position invalid. In
        // the gap each new cell is a blank copy of the left neighbour, if that one has a format.
        pos = findPos(r.cells, col);
        if (pos != r.cells.begin() && (pos - 1)->col == col - 1 && (pos - 1)->style != 0) {
            std::vector<Cell> added;
            for (int k = 0; k < count && col + k <= MaxColumns; ++k) {
                Cell c = *(pos - 1);
                c.col = col + k;
                c.kind = CellKind::Blank;
                c.num = 0;
                added.push_back(c);
            }
            r.cells.insert(pos, added.begin(), added.end());
        }
    }
    // Column settings are keyed by number, so the map is rebuilt. Inserting 2 at column 3 moves
    // the settings of 5 to 7, and the new columns 3 and 4 take those of column 2, width included.
    std::map<int, ColInfo> cols;
    for (const auto &[c, info] : d->cols) {
        int nc = c >= col ? c + count : c;
        if (nc <= MaxColumns)
            cols[nc] = info;
    }
    if (auto left = d->cols.find(col - 1); left != d->cols.end())
        for (int k = 0; k < count && col + k <= MaxColumns; ++k)
            cols[col + k] = left->second;
    d->cols.swap(cols);
    moveMerges(d->merges, false, col, count, true);
    for (Picture &p : d->pictures)
        if (p.col >= col)
            p.col = qMin(p.col + count, MaxColumns);
    b->shiftAll(*d, RefEdit{RefEdit::InsertColumns, col, count});
}

void Worksheet::deleteColumns(int col, int count)
{
    if (col < 1 || col > MaxColumns || count < 1)
        throw badArg(QStringLiteral("Неверное удаление столбцов: %1, %2").arg(col).arg(count));
    count = qMin(count, MaxColumns - col + 1);
    const int lastDel = col + count - 1;
    for (Row &r : d->rows) {
        auto lo = findPos(r.cells, col);
        auto hi = findPos(r.cells, lastDel + 1);
        // The cells to the right are renumbered before the erase, since erasing makes hi invalid.
        // In between the row is out of order, so no search may be put here.
        for (auto it = hi; it != r.cells.end(); ++it)
            it->col -= count;
        r.cells.erase(lo, hi);
    }
    // Settings of the deleted columns are left out and those to the right get their new number.
    // Deleting 3..4 turns 6 into 4.
    std::map<int, ColInfo> cols;
    for (const auto &[c, info] : d->cols) {
        if (c >= col && c <= lastDel)
            continue;
        cols[c > lastDel ? c - count : c] = info;
    }
    d->cols.swap(cols);
    moveMerges(d->merges, false, col, count, false);
    for (Picture &p : d->pictures)
        if (p.col >= col)
            p.col = p.col > lastDel ? p.col - count : col;
    b->shiftAll(*d, RefEdit{RefEdit::DeleteColumns, col, count});
}

// Deletes a block and closes the gap from below or from the right; whole rows or columns go to
// deleteRows or deleteColumns. Otherwise only a band of the sheet moves, and the cells beside it
// stay where they are.
void Worksheet::deleteRange(const Range &range, Shift shift)
{
    const bool up = shift == Shift::Up;
    if (up && range.isWholeRows())
        return deleteRows(range.row1, range.rowCount());
    if (!up && range.isWholeColumns())
        return deleteColumns(range.col1, range.columnCount());
    // the band of columns (rows) whose cells move, from `at` on
    const int lo = up ? range.col1 : range.row1, hi = up ? range.col2 : range.row2;
    const int at = up ? range.row1 : range.col1;
    const int count = up ? range.rowCount() : range.columnCount();
    // Checked before anything changes. A merge that crosses the band's side and reaches to or past
    // the deletion would be torn: deleting B2:C3 upwards is refused with C5:D5 merged, but C1:D1
    // lies above and does no harm.
    for (const Range &m : d->merges) {
        const int m1 = up ? m.col1 : m.row1, m2 = up ? m.col2 : m.row2;
        const bool acrossEdge = (m1 < lo && m2 >= lo) || (m1 <= hi && m2 > hi);
        if (acrossEdge && (up ? m.row2 : m.col2) >= at)
            throw badArg(QStringLiteral("Нельзя удалить ячейки %1 со сдвигом: объединённые ячейки %2 были бы разрезаны")
                             .arg(range.address(), m.address()));
    }
    if (up) {
        const int last = int(d->rows.size());
        // Goes from top to bottom, so the row read at r + count has not been overwritten yet. Rows
        // with none that far below just lose the band's cells. Columns do not change, so the order
        // within the row holds.
        for (int r = at; r <= last; ++r) {
            std::vector<Cell> &cells = d->rows[std::size_t(r - 1)].cells;
            auto pos = cells.erase(findPos(cells, lo), findPos(cells, hi + 1));
            if (r + count <= last) {
                const std::vector<Cell> &from = d->rows[std::size_t(r + count - 1)].cells;
                cells.insert(pos, findPos(from, lo), findPos(from, hi + 1));
            }
        }
    } else {
        for (int r = lo; r <= qMin(hi, int(d->rows.size())); ++r) {
            std::vector<Cell> &cells = d->rows[std::size_t(r - 1)].cells;
            auto first = findPos(cells, at), past = findPos(cells, at + count);
            // As in deleteColumns, the numbers are changed while past is still valid, and the
            // erase comes after.
            for (auto it = past; it != cells.end(); ++it)
                it->col -= count;
            cells.erase(first, past);
        }
    }
    // The same kind of edit as for whole rows or columns, but limited to the band lo..hi.
    const RefEdit edit{up ? RefEdit::DeleteRows : RefEdit::DeleteColumns, at, count, lo, hi};
    std::vector<Range> merges;
    // shiftArea changes the copy m itself and its result says whether to keep it; areas reduced to
    // one cell are dropped as in moveMerges.
    for (Range m : d->merges)
        if (shiftArea(m, edit) && (m.rowCount() > 1 || m.columnCount() > 1))
            merges.push_back(m);
    d->merges.swap(merges);
    for (Picture &p : d->pictures) {
        // Two references let one block serve both directions. A picture beside the band or before
        // the deletion stays; one inside the deleted part goes to its start.
        int &across = up ? p.col : p.row;
        int &along = up ? p.row : p.col;
        if (across < lo || across > hi || along < at)
            continue;
        along = along >= at + count ? along - count : at;
    }
    b->shiftAll(*d, edit);
}

// ---------------------------------------------------------------- formats

namespace {

// Formats belong to stored cells, so missing ones are created first and then each gets the style
// that the edit makes of its own. Whole rows and columns are formatted over the used part; with
// nothing used there is nothing to do, although usedPart would still give one row or column.
void applyStyle(Worksheet &w, SheetData &s, Styles &styles, const Range &range, const StyleEdit &e)
{
    Range r = usedPart(w, range);
    if ((range.isWholeColumns() && w.lastRow() == 0) || (range.isWholeRows() && w.lastColumn() == 0))
        return;
    // New for each call, as cachedStyle requires: it belongs to this one edit.
    QHash<quint32, quint32> cache;
    // Comes before the loop because the rows are indexed directly there.
    s.ensureRow(r.row2);
    for (int row = r.row1; row <= r.row2; ++row) {
        Row &rw = s.rows[std::size_t(row - 1)];
        ensureCells(s, rw, r.col1, r.col2);
        for (auto it = findPos(rw.cells, r.col1); it != rw.cells.end() && it->col <= r.col2; ++it)
            it->style = cachedStyle(cache, styles, it->style, e);
    }
}

} // namespace

// Merges that overlap the new area are replaced by it, so areas on a sheet do not overlap. A
// single cell is left alone, and the values of the covered cells are not touched.
void Worksheet::merge(const Range &range)
{
    Range r = usedPart(*this, range);
    if (r.rowCount() == 1 && r.columnCount() == 1)
        return;
    d->merges.erase(std::remove_if(d->merges.begin(), d->merges.end(),
                                   [&](const Range &m) { return m.intersects(r); }),
                    d->merges.end());
    d->merges.push_back(r);
}

void Worksheet::unmerge(const Range &range)
{
    d->merges.erase(std::remove_if(d->merges.begin(), d->merges.end(),
                                   [&](const Range &m) { return m.intersects(range); }),
                    d->merges.end());
}

QList<Range> Worksheet::mergedRanges() const
{
    return QList<Range>(d->merges.begin(), d->merges.end());
}

// This and the other format setters fill one field of a StyleEdit and leave the work to
// applyStyle.
void Worksheet::setBold(const Range &range, bool on)
{
    StyleEdit e;
    e.bold = on;
    applyStyle(*this, *d, b->styles, range, e);
}

void Worksheet::setItalic(const Range &range, bool on)
{
    StyleEdit e;
    e.italic = on;
    applyStyle(*this, *d, b->styles, range, e);
}

void Worksheet::setFontSize(const Range &range, double points)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. The size and width checks below have the same form.
    if (!(points >= 1 && points <= 409))
        throw badArg(QStringLiteral("Неверный размер шрифта %1").arg(points));
    StyleEdit e;
    e.size = points;
    applyStyle(*this, *d, b->styles, range, e);
}

void Worksheet::setFontColor(const Range &range, quint32 rgb)
{
    StyleEdit e;
    e.fontRgb = argb(rgb);
    applyStyle(*this, *d, b->styles, range, e);
}

// The index is turned into a colour here and only the colour is stored. A negative result from
// paletteColor marks an unknown index.
void Worksheet::setFontColorIndex(const Range &range, int index)
{
    qint64 rgb = paletteColor(index);
    if (rgb < 0)
        throw badArg(QStringLiteral("Неверный номер цвета %1").arg(index));
    setFontColor(range, quint32(rgb));
}

void Worksheet::setFillColor(const Range &range, quint32 rgb)
{
    StyleEdit e;
    e.fillRgb = argb(rgb);
    applyStyle(*this, *d, b->styles, range, e);
}

void Worksheet::setFillColorIndex(const Range &range, int index)
{
    // Either code asks for no fill and is not looked up in the palette.
    if (index == 0 || index == -4142) {
        StyleEdit e;
        e.fillRgb = QString();
        applyStyle(*this, *d, b->styles, range, e);
        return;
    }
    qint64 rgb = paletteColor(index);
    if (rgb < 0)
        throw badArg(QStringLiteral("Неверный номер цвета %1").arg(index));
    setFillColor(range, quint32(rgb));
}

void Worksheet::setBorders(const Range &range, int lineStyle, int weight)
{
    StyleEdit e;
    // Either code asks for no border, and the weight is then ignored. Other types need a name for
    // the pair of type and weight, and without one the call is refused before a cell changes.
    if (lineStyle == -4142 || lineStyle == 0) {
        e.border = QString();
    } else {
        QString name = borderStyleName(lineStyle, weight);
        if (name.isEmpty())
            throw badArg(QStringLiteral("Неверная линия рамки: тип %1, толщина %2").arg(lineStyle).arg(weight));
        e.border = name;
    }
    applyStyle(*this, *d, b->styles, range, e);
}

void Worksheet::setHorizontalAlignment(const Range &range, int code)
{
    QString name = alignmentName(code, false);
    if (name.isEmpty())
        throw badArg(QStringLiteral("Неверное выравнивание по горизонтали %1").arg(code));
    StyleEdit e;
    e.hAlign = name;
    applyStyle(*this, *d, b->styles, range, e);
}

void Worksheet::setVerticalAlignment(const Range &range, int code)
{
    QString name = alignmentName(code, true);
    if (name.isEmpty())
        throw badArg(QStringLiteral("Неверное выравнивание по вертикали %1").arg(code));
    StyleEdit e;
    e.vAlign = name;
    applyStyle(*this, *d, b->styles, range, e);
}

void Worksheet::setWrapText(const Range &range, bool on)
{
    StyleEdit e;
    e.wrap = on;
    applyStyle(*this, *d, b->styles, range, e);
}

void Worksheet::setNumberFormat(const Range &range, const QString &format)
{
    if (format.isEmpty())
        throw badArg(QStringLiteral("Пустой числовой формат"));
    StyleEdit e;
    e.numFmt = format;
    applyStyle(*this, *d, b->styles, range, e);
}

QString Worksheet::numberFormat(int row, int col) const
{
    checkCell(row, col);
    const Cell *c = findCell(*d, row, col);
    // A cell that is not stored answers with the format it would get on its first write, as
    // setValue does.
    quint32 style = c ? c->style : baseStyle(*d, d->row(row), col);
    return b->styles.numFmtCode(b->styles.info(style).numFmtId);
}

double Worksheet::columnWidth(int col) const
{
    checkCell(1, col);
    auto it = d->cols.find(col);
    // The column's own width comes first, then the sheet's default, then the built-in one; a
    // negative width means not set. Files store widths in another measure, so the result is
    // converted to characters.
    double w = it != d->cols.end() && it->second.width >= 0
        ? it->second.width
        : (d->defaultColWidth >= 0 ? d->defaultColWidth : kDefaultFileWidth);
    if (it != d->cols.end() && it->second.hidden)
        return 0;
    return charactersOfFileWidth(w);
}

double Worksheet::columnWidthPoints(int col) const
{
    checkCell(1, col);
    auto it = d->cols.find(col);
    if (it != d->cols.end() && it->second.hidden)
        return 0;
    double w = it != d->cols.end() && it->second.width >= 0
        ? it->second.width
        : (d->defaultColWidth >= 0 ? d->defaultColWidth : kDefaultFileWidth);
    // A pixel at 96 to the inch is 72 / 96 = 0.75 of a point.
    return pixelsOfFileWidth(w) * 0.75;
}

// The ends may come in either order. A width of 0 hides the column, and a width above 0 shows it
// again.
void Worksheet::setColumnWidth(int firstCol, int lastCol, double width)
{
    checkCell(1, firstCol);
    checkCell(1, lastCol);
    if (!(width >= 0 && width <= 255))
        throw badArg(QStringLiteral("Неверная ширина столбца %1").arg(width));
    for (int c = qMin(firstCol, lastCol); c <= qMax(firstCol, lastCol); ++c) {
        ColInfo &info = d->cols[c];
        info.width = fileWidth(width);
        info.customWidth = true;
        info.bestFit = false;
        info.hidden = width == 0;
    }
}

// Sets each column to its widest text, wider or narrower than before. Formula cells do not count,
// and a column with nothing to measure keeps its width.
void Worksheet::autoFitColumns(const Range &range)
{
    Range r = usedPart(*this, range);
    const int last = qMin(r.row2, int(d->rows.size()));
    if (last < r.row1)
        return;
    std::vector<char> merged;
    for (int col = r.col1; col <= r.col2; ++col) {
        // rows of this column inside merged areas do not count, as in the spreadsheet
        merged.assign(std::size_t(last - r.row1 + 1), 0);
        for (const Range &m : d->merges)
            if (m.col1 <= col && col <= m.col2)
                for (int row = qMax(m.row1, r.row1); row <= qMin(m.row2, last); ++row)
                    merged[std::size_t(row - r.row1)] = 1;
        double best = 0;
        for (int row = r.row1; row <= last; ++row) {
            const Cell *c = findCell(*d, row, col);
            if (!c || c->kind == CellKind::Blank || c->kind == CellKind::Formula || merged[std::size_t(row - r.row1)])
                continue;
            const Styles::XfInfo &inf = b->styles.info(c->style);
            QString text;
            switch (c->kind) {
            case CellKind::String:
            case CellKind::Error: text = b->strings.text(c->idx); break;
            case CellKind::Bool: text = QStringLiteral("ИСТИНА"); break;
            case CellKind::Number: {
                // A format with one of these letters is taken for a date or time. Its text is not
                // built; the length of the format code stands in for it: "dd.mm.yyyy" is measured
                // as ten zeros, 70 pixels at 11 points.
                static const QRegularExpression dateParts(QStringLiteral("[dmyhs]"));
                QString fmt = b->styles.numFmtCode(inf.numFmtId);
                if (inf.numFmtId != 0 && fmt.contains(dateParts))
                    text = QString(fmt.size(), u'0');
                else
                    text = QString::number(c->num, 'g', 11);
                break;
            }
            default: break;
            }
            best = qMax(best, textPixels(text, inf.fontSize, inf.bold));
        }
        if (best <= 0)
            continue;
        ColInfo &info = d->cols[col];
        // Adds 7 pixels of margin, divides by 7 pixels a character and rounds up to 1/256: 70
        // pixels give 77 / 7 = 11. The width is in the file's measure here, so it does not go
        // through fileWidth as in setColumnWidth.
        info.width = qMin(255.0, std::ceil((best + 7) / 7 * 256) / 256);
        info.customWidth = true;
        info.bestFit = true;
        info.hidden = false;
    }
}

namespace {

// The measure that fitWords and fitLines share, the broadest the standard font may fall back
// to: a letter of 0.6 em (bold 0.65 em), a text's own margin of 6 pixels, a column of 7 pixels
// a character and 5 of margin, a line of 1.25 em.
double letterPixels(const Styles::XfInfo &inf)
{
    // 96 / 72 turns points into pixels: 11 points are 14.67 pixels, so a letter takes 8.8, or 9.53
    // in bold.
    return inf.fontSize * 96 / 72 * (inf.bold ? 0.65 : 0.6);
}

double linePoints(const Styles::XfInfo &inf)
{
    return inf.fontSize * 1.25;
}

// The lines a wrapped text takes in `room` pixels: each of its paragraphs broken at blanks, a
// word wider than the room broken where the room ends.
int wrappedLines(const QString &text, double letter, double room)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // A room of 97 pixels with letters of 8.8 holds (97 - 6) / 8.8, so 10 letters. At least 1 is
    // kept, because the divisions below need it above zero.
    const int perLine = std::max(1, int((room - 6) / letter));
    int lines = 0;
    for (const QString &paragraph : text.split(u'\n')) {
        int used = -1;   // letters on the current line; -1 before its first word
        ++lines;
        for (const QString &word : paragraph.split(blanks, Qt::SkipEmptyParts)) {
            const int w = int(word.size());
            // The 1 is the blank between words. With 10 a line, "alpha beta" fills it exactly as 5
            // + 1 + 4, and a following "gamma" starts the next.
            if (used >= 0 && used + 1 + w <= perLine) {
                used += 1 + w;
                continue;
            }
            if (used >= 0)
                ++lines;
            // With 10 letters a line, a word of 25 adds (25 - 1) / 10 = 2 breaks and leaves 5
            // letters on the last line. A word of 20 adds one and leaves a full line of 10, not an
            // empty one.
            lines += (w - 1) / perLine;   // the word's own breaks
            used = w - (w - 1) / perLine * perLine;
        }
    }
    return lines;
}

} // namespace

// The texts of a range that fitWords and fitLines look at: each text cell's format and text,
// with the merged area it heads (or the cell alone); cells inside a merged area but its first
// are left out.
template<typename Visit>
static void eachText(const xlsx::SheetData &d, xlsx::BookData &b, const Range &r, int lastRow, Visit visit)
{
    for (int row = r.row1; row <= lastRow; ++row) {
        for (int col = r.col1; col <= r.col2; ++col) {
            const Cell *c = findCell(d, row, col);
            if (!c || c->kind != CellKind::String)
                continue;
            // Without a merge the cell is its own area. A cell that heads a merge gets the whole
            // of it, so the callers can count the room of all its columns and rows.
            Range area = Range::cell(row, col);
            bool covered = false;
            for (const Range &m : d.merges) {
                if (m.row1 > row || row > m.row2 || m.col1 > col || col > m.col2)
                    continue;
                if (m.row1 == row && m.col1 == col)
                    area = m;
                else
                    covered = true;
            }
            if (!covered)
                visit(b.styles.info(c->style), b.strings.text(c->idx), area);
        }
    }
}

// Widens columns until the longest unbreakable piece of each text fits: a word where the cell
// wraps, a whole line where it does not. Columns are never made narrower here, and the width one
// text has won counts for the next.
void Worksheet::fitWords(const Range &range)
{
    const Range r = usedPart(*this, range);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    eachText(*d, *b, r, qMin(r.row2, int(d->rows.size())), [&](const Styles::XfInfo &inf, const QString &text, const Range &area) {
        qsizetype letters = 0;
        for (const QString &part : inf.wrap ? text.split(blanks, Qt::SkipEmptyParts) : text.split(u'\n'))
            letters = qMax(letters, part.size());
        if (letters == 0)
            return;
        const double need = double(letters) * letterPixels(inf) + 6;
        // Adds up the area's columns anew at each call, because the widths change between the
        // calls.
        auto have = [&] {
            double px = 0;
            for (int k = area.col1; k <= area.col2; ++k)
                px += columnWidth(k) * 7 + 5;
            return px;
        };
        if (have() >= need)
            return;
        // The last column takes the whole shortfall, rounded up to a quarter character. Ten
        // letters at 11 points need 94 pixels; a column of 8 has 61, so it lacks 33 / 7 = 4.71 and
        // becomes 12.75.
        const int lastCol = area.col2;
        setColumnWidth(lastCol, std::ceil((columnWidth(lastCol) + (need - have()) / 7) * 4) / 4);
        // The file keeps whole pixels: a quarter more while that rounding fell short.
        for (int i = 0; i < 4 && have() < need; ++i)
            setColumnWidth(lastCol, columnWidth(lastCol) + 0.25);
    });
}

// Makes rows high enough for their texts' lines and never lower. The number of lines depends on
// the column widths, so widths have to be settled first, by fitWords for example.
void Worksheet::fitLines(const Range &range)
{
    const Range r = usedPart(*this, range);
    eachText(*d, *b, r, qMin(r.row2, int(d->rows.size())), [&](const Styles::XfInfo &inf, const QString &text, const Range &area) {
        double room = 0;
        for (int k = area.col1; k <= area.col2; ++k)
            room += columnWidth(k) * 7 + 5;
        // Without wrapping only the line breaks in the text count: two of them make three lines.
        const int lines = inf.wrap ? wrappedLines(text, letterPixels(inf), room) : int(text.count(u'\n')) + 1;
        const double need = lines * linePoints(inf);
        double have = 0;
        for (int k = area.row1; k <= area.row2; ++k)
            have += rowHeight(k);
        // A last row of height 0 is hidden and stays so. Otherwise that row takes the whole
        // shortfall: three lines at 11 points need 41.25, so a single row of 15 grows to 41.25.
        if (have >= need || rowHeight(area.row2) == 0)
            return;
        // Whole quarter points, as the spreadsheet keeps them.
        setRowHeight(area.row2, qMin(409.0, std::ceil((rowHeight(area.row2) + need - have) * 4) / 4));
    });
}

double Worksheet::rowHeight(int row) const
{
    checkCell(row, 1);
    const Row *r = d->row(row);
    if (r && r->hidden)
        return 0;
    // A negative height means none was set, and the sheet's default applies.
    return r && r->height >= 0 ? r->height : d->defaultRowHeight;
}

void Worksheet::setRowHeight(int firstRow, int lastRow, double points)
{
    checkCell(firstRow, 1);
    checkCell(lastRow, 1);
    if (!(points >= 0 && points <= 409))
        throw badArg(QStringLiteral("Неверная высота строки %1").arg(points));
    int a = qMin(firstRow, lastRow), z = qMax(firstRow, lastRow);
    // As the rows are indexed directly below, the last one must exist first. A height of 0 hides a
    // row, another one shows it again.
    d->ensureRow(z);
    for (int row = a; row <= z; ++row) {
        Row &r = d->rows[std::size_t(row - 1)];
        r.height = points;
        r.customHeight = true;
        r.hidden = points == 0;
    }
}

// ---------------------------------------------------------------- page setup

PageSetup Worksheet::pageSetup() const
{
    // Elements missing from the XML leave the fields at PageSetup's own defaults. Margins are
    // inches in the file and points here: a missing left margin attribute counts as 0.7 * 72 =
    // 50.4.
    PageSetup p;
    pugi::xml_node root = d->root();
    if (pugi::xml_node m = root.child("pageMargins")) {
        p.leftMargin = numberAttribute(m.attribute("left"), 0.7) * 72;
        p.rightMargin = numberAttribute(m.attribute("right"), 0.7) * 72;
        p.topMargin = numberAttribute(m.attribute("top"), 0.75) * 72;
        p.bottomMargin = numberAttribute(m.attribute("bottom"), 0.75) * 72;
        p.headerMargin = numberAttribute(m.attribute("header"), 0.3) * 72;
        p.footerMargin = numberAttribute(m.attribute("footer"), 0.3) * 72;
    }
    if (pugi::xml_node ps = root.child("pageSetup")) {
        std::string_view o = ps.attribute("orientation").value();
        p.orientation = o == "landscape" ? 2 : o == "portrait" ? 1 : 0;
        p.paperSize = ps.attribute("paperSize").as_int(0);
        p.fitToWidth = ps.attribute("fitToWidth").as_int(1);
        p.fitToHeight = ps.attribute("fitToHeight").as_int(1);
    }
    // The fit flag is kept under sheetPr, apart from the page counts in pageSetup. pugixml lets a
    // chain run through missing elements and gives false at its end.
    p.fitToPage = root.child("sheetPr").child("pageSetUpPr").attribute("fitToPage").as_bool();
    if (pugi::xml_node po = root.child("printOptions")) {
        p.printHeadings = po.attribute("headings").as_bool();
        p.printGridlines = po.attribute("gridLines").as_bool();
    }
    if (pugi::xml_node hf = root.child("headerFooter")) {
        QString h = QString::fromUtf8(hf.child_value("oddHeader"));
        QString f = QString::fromUtf8(hf.child_value("oddFooter"));
        p.leftHeader = headerSection(h, u'L');
        p.centerHeader = headerSection(h, u'C');
        p.rightHeader = headerSection(h, u'R');
        p.leftFooter = headerSection(f, u'L');
        p.centerFooter = headerSection(f, u'C');
        p.rightFooter = headerSection(f, u'R');
    }
    // The name holds up to two spans, as in "Tab!$A:$B,Tab!$4:$6". The part after the last "!" is
    // the span, and a digit at its end marks rows, a letter columns.
    if (pugi::xml_node n = printTitlesName(*b, b->indexOf(d.get()), false)) {
        const QString v = QString::fromUtf8(n.child_value());
        for (const QString &part : v.split(u',')) {
            QString span = part.mid(part.lastIndexOf(u'!') + 1).trimmed();
            if (span.isEmpty() || span == QLatin1String("#REF!"))
                continue;
            bool rows = span.at(span.size() - 1).isDigit();
            (rows ? p.printTitleRows : p.printTitleColumns) = span;
        }
    }
    return p;
}

void Worksheet::setPageSetup(const PageSetup &p)
{
    // Titles and orientation are checked before the XML is touched, since both checks can throw
    // and would otherwise leave the setup half written.
    const QString rows = titleSpan(p.printTitleRows, true);
    const QString cols = titleSpan(p.printTitleColumns, false);
    if (p.orientation < 0 || p.orientation > 2)
        throw badArg(QStringLiteral("Неверная ориентация страницы %1").arg(p.orientation));

    pugi::xml_node m = d->child("pageMargins");
    m.remove_attributes();
    setNumberAttribute(m.append_attribute("left"), p.leftMargin / 72);
    setNumberAttribute(m.append_attribute("right"), p.rightMargin / 72);
    setNumberAttribute(m.append_attribute("top"), p.topMargin / 72);
    setNumberAttribute(m.append_attribute("bottom"), p.bottomMargin / 72);
    setNumberAttribute(m.append_attribute("header"), p.headerMargin / 72);
    setNumberAttribute(m.append_attribute("footer"), p.footerMargin / 72);

    pugi::xml_node ps = d->child("pageSetup");
    // Only the four attributes handled here are removed, so others that a template brought along
    // stay.
    for (const char *a : {"orientation", "paperSize", "fitToWidth", "fitToHeight"})
        ps.remove_attribute(a);
    if (p.paperSize > 0)
        ps.prepend_attribute("paperSize").set_value(p.paperSize);
    if (p.fitToPage) {
        ps.append_attribute("fitToWidth").set_value(p.fitToWidth);
        ps.append_attribute("fitToHeight").set_value(p.fitToHeight);
    }
    if (p.orientation)
        ps.append_attribute("orientation").set_value(p.orientation == 2 ? "landscape" : "portrait");
    // An element left with no attributes and no children is taken out again.
    if (!ps.first_attribute() && !ps.first_child())
        d->root().remove_child(ps);

    if (p.fitToPage) {
        pugi::xml_node pr = d->child("sheetPr");
        pugi::xml_node up = pr.child("pageSetUpPr");
        if (!up)
            up = pr.append_child("pageSetUpPr");   // last of sheetPr's children
        up.remove_attribute("fitToPage");
        up.append_attribute("fitToPage").set_value("1");
    } else if (pugi::xml_node up = d->root().child("sheetPr").child("pageSetUpPr")) {
        up.remove_attribute("fitToPage");
    }

    if (p.printHeadings || p.printGridlines) {
        pugi::xml_node po = d->child("printOptions");
        po.remove_attribute("headings");
        po.remove_attribute("gridLines");
        if (p.printHeadings)
            po.append_attribute("headings").set_value("1");
        if (p.printGridlines)
            po.append_attribute("gridLines").set_value("1");
    } else if (pugi::xml_node po = d->root().child("printOptions")) {
        // The element may carry other print options, so it goes only when no attribute is left.
        po.remove_attribute("headings");
        po.remove_attribute("gridLines");
        if (!po.first_attribute())
            d->root().remove_child(po);
    }

    const QString header = headerText(p.leftHeader, p.centerHeader, p.rightHeader);
    const QString footer = headerText(p.leftFooter, p.centerFooter, p.rightFooter);
    // With both texts empty the whole element is removed. Otherwise just the two texts are
    // replaced and its other content stays.
    if (header.isEmpty() && footer.isEmpty()) {
        if (pugi::xml_node hf = d->root().child("headerFooter"))
            d->root().remove_child(hf);
    } else {
        pugi::xml_node hf = d->child("headerFooter");
        hf.remove_child("oddHeader");
        hf.remove_child("oddFooter");
        if (!header.isEmpty())
            hf.prepend_child("oddHeader").text().set(header.toUtf8().constData());
        if (!footer.isEmpty()) {
            // The file format wants oddHeader before oddFooter, so the footer goes right after the
            // header, or to the front when there is none.
            pugi::xml_node h = hf.child("oddHeader");
            pugi::xml_node f = h ? hf.insert_child_after("oddFooter", h) : hf.prepend_child("oddFooter");
            f.text().set(footer.toUtf8().constData());
        }
    }

    const int idx = b->indexOf(d.get());
    if (rows.isEmpty() && cols.isEmpty()) {
        if (pugi::xml_node n = printTitlesName(*b, idx, false))
            n.parent().remove_child(n);
    } else {
        // Each span carries the sheet's name, columns before rows. When both are empty the defined
        // name is deleted instead of being left blank.
        const QString prefix = sheetPrefix(d->name) + u'!';
        QStringList parts;
        if (!cols.isEmpty())
            parts << prefix + cols;
        if (!rows.isEmpty())
            parts << prefix + rows;
        printTitlesName(*b, idx, true).text().set(parts.join(u',').toUtf8().constData());
    }
}

// ---------------------------------------------------------------- pictures

void Worksheet::addPicture(const QString &imageFile, int row, int col, double widthPoints, double heightPoints)
{
    QFile f(imageFile);
    if (!f.open(QIODevice::ReadOnly))
        throw WorkbookError(WorkbookError::Kind::FileNotFound,
                            QStringLiteral("Не удается прочитать рисунок \"%1\": %2").arg(imageFile, f.errorString()));
    // The file is read whole; type and size are checked by the overload that takes the bytes.
    addPicture(f.readAll(), row, col, widthPoints, heightPoints);
}

void Worksheet::addPicture(const QByteArray &image, int row, int col, double widthPoints, double heightPoints)
{
    checkCell(row, col);
    if (!(widthPoints > 0 && heightPoints > 0 && widthPoints < 100000 && heightPoints < 100000))
        throw badArg(QStringLiteral("Неверный размер рисунка %1 x %2").arg(widthPoints).arg(heightPoints));
    Picture p;
    // The leading bytes decide the type, so a wrong file extension does no harm and other formats
    // are refused.
    if (image.startsWith("\xFF\xD8\xFF"))
        p.ext = "jpeg";
    else if (image.startsWith("\x89PNG\r\n\x1A\n"))
        p.ext = "png";
    else
        throw badArg(QStringLiteral("Рисунок не в формате JPEG или PNG"));
    // The length is passed explicitly because image data contains zero bytes.
    p.data.assign(image.constData(), std::size_t(image.size()));
    p.row = row;
    p.col = col;
    p.width = widthPoints;
    p.height = heightPoints;
    d->pictures.push_back(std::move(p));
}

int Worksheet::pictureCount() const
{
    return int(d->pictures.size());
}

} // namespace common
