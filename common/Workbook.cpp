/*
 * Reads, changes and writes .xlsx workbooks, and holds the small types for addresses, cell values
 * and style names. open() unpacks the parts that relationships lead to, moves the modelled ones
 * (workbook, styles, strings, sheets) out of the part map into BookData and leaves the rest there
 * as raw bytes. Sheet operations edit that state and keep relationships, content types, formulas
 * and defined names in step. save() copies the raw parts, generates the modelled ones anew, builds
 * the archive in memory and hands its bytes to saveWholeFile(). A Worksheet points back to the
 * BookData that owns it.
 */
#include "common/Workbook.h"

#include "common/DayCount.h"
#include "common/WholeFile.h"
#include "common/WorkbookFiles.h"
#include "common/XlsxInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace common {

using namespace xlsx;

// ---------------------------------------------------------------- small types

WorkbookError::WorkbookError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind)
{
}

// Column letters count in base 26 without a zero, hence the "- 1" before both the remainder and
// the division. Column 28 gives remainder 1, "B", then 27 / 26 = 1, "A": "AB". A number outside
// the sheet gives an empty string.
QString columnName(int column)
{
    if (column < 1 || column > MaxColumns)
        return {};
    QString s;
    while (column > 0) {
        int m = (column - 1) % 26;
        s.prepend(QChar(u'A' + m));
        column = (column - 1) / 26;
    }
    return s;
}

// The inverse of columnName(), in either letter case: "AB" is 1 * 26 + 2 = 28. Anything that is no
// column gives 0, which callers use as "none". The limit of three letters also keeps the sum far
// from overflowing.
int columnNumber(QStringView letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int v = 0;
    for (QChar c : letters) {
        char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return 0;
        v = v * 26 + (u - u'A' + 1);
    }
    return v <= MaxColumns ? v : 0;
}

// Corners may come in any order and are sorted, so row1 <= row2 and col1 <= col2 hold for a range
// built here. The bounds are tested after sorting, while the message quotes the numbers as they
// were given.
Range::Range(int r1, int c1, int r2, int c2)
    : row1(qMin(r1, r2)), col1(qMin(c1, c2)), row2(qMax(r1, r2)), col2(qMax(c1, c2))
{
    if (row1 < 1 || row2 > MaxRows || col1 < 1 || col2 > MaxColumns)
        throw WorkbookError(WorkbookError::Kind::BadArgument,
                            QStringLiteral("Диапазон вне листа: строки %1..%2, столбцы %3..%4")
                                .arg(r1).arg(r2).arg(c1).arg(c2));
}

namespace {

// One end of an address: column letters and/or row digits, each with an optional "$".
bool parseEnd(QStringView s, int &row, int &col)
{
    // Zero stands for a half that is not there: "$B$7" gives row 7 and column 2, "B" gives row 0
    // and column 2, "$5" gives row 5 and column 0. parseAddress() tells cells, whole columns and
    // whole rows apart by these zeros.
    row = col = 0;
    int i = 0;
    if (i < s.size() && s[i] == u'$')
        ++i;
    int start = i;
    while (i < s.size() && s[i].isLetter())
        ++i;
    if (i > start) {
        col = columnNumber(s.mid(start, i - start));
        if (col == 0)
            return false;
    }
    // A second "$" is accepted only behind column letters; in "$5" the first test has already
    // taken the sign, and "$$5" is refused.
    if (i < s.size() && s[i] == u'$') {
        if (col == 0)
            return false;
        ++i;
    }
    start = i;
    while (i < s.size() && s[i].isDigit())
        ++i;
    if (i > start) {
        bool ok = false;
        row = s.mid(start, i - start).toInt(&ok);
        if (!ok || row < 1 || row > MaxRows)
            return false;
    }
    return i == s.size() && (row > 0 || col > 0);
}

Range parseAddress(const QString &address)
{
    auto bad = [&] {
        return WorkbookError(WorkbookError::Kind::BadArgument,
                             QStringLiteral("Неверный адрес диапазона \"%1\"").arg(address));
    };
    QString a = address.trimmed();
    // A sheet name in front is cut off at the last "!" and not checked: the range itself belongs
    // to no sheet.
    qsizetype bang = a.lastIndexOf(u'!');
    if (bang >= 0)
        a = a.mid(bang + 1);
    qsizetype colon = a.indexOf(u':');
    int r1, c1, r2, c2;
    if (colon < 0) {
        if (!parseEnd(a, r1, c1) || r1 == 0 || c1 == 0)
            throw bad();
        return Range(r1, c1, r1, c1);
    }
    if (!parseEnd(QStringView(a).left(colon), r1, c1) || !parseEnd(QStringView(a).mid(colon + 1), r2, c2))
        throw bad();
    // Both ends must be of one kind: "A1:C5" is a block, "A:C" whole columns, "2:5" whole rows. A
    // mixture such as "A1:C" falls through to the error, as a lone "A" without a colon does above.
    if (r1 && c1 && r2 && c2)
        return Range(r1, c1, r2, c2);
    if (!r1 && !r2 && c1 && c2)
        return Range::columns(c1, c2);
    if (!c1 && !c2 && r1 && r2)
        return Range::rows(r1, r2);
    throw bad();
}

} // namespace

Range::Range(const char *address) : Range(parseAddress(QString::fromUtf8(address))) {}
Range::Range(const QString &address) : Range(parseAddress(address)) {}

QString Range::address() const
{
    // Columns are asked first, so a range that counts as both whole columns and whole rows is
    // written as columns. A single cell is written without a colon, "B7" and not "B7:B7".
    if (isWholeColumns())
        return columnName(col1) + u':' + columnName(col2);
    if (isWholeRows())
        return QString::number(row1) + u':' + QString::number(row2);
    QString a = columnName(col1) + QString::number(row1);
    if (row1 != row2 || col1 != col2)
        a += u':' + columnName(col2) + QString::number(row2);
    return a;
}

// A date is kept as a number, its day count, with m_date telling how to show it: 1 for a date, 2
// for a date with a time, 0 for a plain number. The count is computed before validity is known, so
// an invalid date has to be reset to an empty cell in the body.
CellValue::CellValue(const QDate &d) : m_type(Type::Number), m_date(1), m_num(toDayCount(d))
{
    if (!d.isValid()) {
        m_type = Type::Empty;
        m_date = 0;
        m_num = 0;
    }
}

CellValue::CellValue(const QDateTime &dt) : m_type(Type::Number), m_date(2), m_num(toDayCount(dt))
{
    if (!dt.isValid()) {
        m_type = Type::Empty;
        m_date = 0;
        m_num = 0;
    }
}

// The text is kept without its leading "=", so "=A1+B1" and "A1+B1" make the same cell; toString()
// puts the sign back.
CellValue CellValue::formula(const QString &text)
{
    CellValue v;
    v.m_type = Type::Formula;
    v.m_text = text.startsWith(u'=') ? text.mid(1) : text;
    return v;
}

CellValue CellValue::error(const QString &code)
{
    CellValue v;
    v.m_type = Type::Error;
    v.m_text = code;
    return v;
}

QString CellValue::toString() const
{
    switch (m_type) {
    case Type::Empty: return {};
    case Type::Number:
        if (m_date == 1)
            return dateOfDayCount(m_num).toString(QStringLiteral("dd.MM.yyyy"));
        if (m_date == 2)
            return fromDayCount(m_num).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        // Fifteen significant digits hide the tail of binary fractions: 0.1 + 0.2 reads "0.3", not
        // "0.30000000000000004".
        return QString::number(m_num, 'g', 15);
    case Type::Text: return m_text;
    case Type::Bool: return m_num != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Type::Formula: return u'=' + m_text;
    case Type::Error: return m_text;
    }
    return {};
}

Block::Block(int rows, int columns) : m_rows(rows), m_cols(columns)
{
    if (rows < 1 || columns < 1 || rows > MaxRows || columns > MaxColumns)
        throw WorkbookError(WorkbookError::Kind::BadArgument,
                            QStringLiteral("Неверный размер блока %1 x %2").arg(rows).arg(columns));
    // Both factors are widened before they are multiplied, since the largest rows and columns
    // allowed above may give a product past the range of int.
    m_cells.resize(std::size_t(rows) * std::size_t(columns));
}

std::size_t Block::index(int row, int col) const
{
    if (row < 1 || row > m_rows || col < 1 || col > m_cols)
        throw WorkbookError(WorkbookError::Kind::BadArgument,
                            QStringLiteral("Элемент (%1, %2) вне блока %3 x %4").arg(row).arg(col).arg(m_rows).arg(m_cols));
    // Cells lie row after row and are addressed from 1: in a block of 3 x 4, cell (2, 3) is
    // element 1 * 4 + 2 = 6.
    return std::size_t(row - 1) * std::size_t(m_cols) + std::size_t(col - 1);
}

// Two sets of codes, small ordinals and negative constants, lead to the same names. The small ones
// depend on the direction: 2 is "center" vertically but "left" horizontally, so `vertical` must
// match where the code came from. An unknown code gives an empty string.
QString alignmentName(int code, bool vertical)
{
    if (vertical) {
        switch (code) {
        case 1: case -4160: return QStringLiteral("top");
        case 2: case -4108: return QStringLiteral("center");
        case 3: case -4107: return QStringLiteral("bottom");
        case 4: case -4130: return QStringLiteral("justify");
        case 5: case -4117: return QStringLiteral("distributed");
        default: return {};
        }
    }
    switch (code) {
    case 1: return QStringLiteral("general");
    case 2: case -4131: return QStringLiteral("left");
    case 3: case -4108: return QStringLiteral("center");
    case 4: case -4152: return QStringLiteral("right");
    case 5: return QStringLiteral("fill");
    case 6: case -4130: return QStringLiteral("justify");
    case 7: return QStringLiteral("centerContinuous");
    case 8: case -4117: return QStringLiteral("distributed");
    default: return {};
    }
}

// The file format has one name where the caller has a line style and a weight. Style 1 needs a
// weight from the list and gives an empty string otherwise; for the dashed kinds the weight merely
// chooses between a plain and a "medium" name; the remaining styles ignore it. Style -4115 is
// "dashed" at weight 2 and "mediumDashed" at weight 3.
QString borderStyleName(int lineStyle, int weight)
{
    bool heavy = weight == 3 || weight == -4138 || weight == 4;
    switch (lineStyle) {
    case 1:
        switch (weight) {
        case 1: return QStringLiteral("hair");
        case 2: return QStringLiteral("thin");
        case 3: case -4138: return QStringLiteral("medium");
        case 4: return QStringLiteral("thick");
        default: return {};
        }
    case -4115: return heavy ? QStringLiteral("mediumDashed") : QStringLiteral("dashed");
    case -4118: return QStringLiteral("dotted");
    case 4: return heavy ? QStringLiteral("mediumDashDot") : QStringLiteral("dashDot");
    case 5: return heavy ? QStringLiteral("mediumDashDotDot") : QStringLiteral("dashDotDot");
    case -4119: return QStringLiteral("double");
    case 13: return QStringLiteral("slantDashDot");
    default: return {};
    }
}

// Indexes count from 1, so index 3 reads palette[2], 0xFF0000. The wide signed result leaves room
// for -1 as "no such colour", which no entry can equal.
qint64 paletteColor(int index)
{
    static const quint32 palette[56] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
        0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
        0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
        0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
        0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
        0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
    };
    if (index < 1 || index > 56)
        return -1;
    return palette[index - 1];
}

namespace xlsx {

// ---------------------------------------------------------------- package helpers

const std::vector<const char *> kWorksheetOrder = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
    "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate",
    "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations",
    "hyperlinks", "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks",
    "customProperties", "cellWatches", "ignoredErrors", "smartTags", "drawing", "legacyDrawing",
    "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls", "webPublishItems", "tableParts",
    "extLst"};

// An element's place in this list is its rank in childInOrder(). The format prescribes the
// sequence, so an entry moved here changes where new elements are put into the file.
const std::vector<const char *> kWorkbookOrder = {
    "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets",
    "functionGroups", "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews",
    "pivotCaches", "smartTagPr", "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects",
    "extLst"};

namespace {
int rankOf(const char *name, const std::vector<const char *> &order)
{
    for (std::size_t i = 0; i < order.size(); ++i)
        if (std::strcmp(order[i], name) == 0)
            return int(i);
    return -1;
}
} // namespace

// Returns the existing child or makes one where the format's sequence wants it: before the first
// child of higher rank, else at the end. Adding "calcPr" to a workbook that holds "sheets",
// "definedNames" and "extLst" puts it before "extLst". Children missing from the list have rank -1
// and are passed over. `name` itself should be listed, since with rank -1 it would land before the
// first listed child.
pugi::xml_node childInOrder(pugi::xml_node parent, const char *name, const std::vector<const char *> &order)
{
    if (pugi::xml_node c = parent.child(name))
        return c;
    int rank = rankOf(name, order);
    for (pugi::xml_node c : parent.children()) {
        int r = rankOf(c.name(), order);
        if (r > rank)
            return parent.insert_child_before(name, c);
    }
    return parent.append_child(name);
}

pugi::xml_node SheetData::child(const char *name)
{
    return childInOrder(root(), name, kWorksheetOrder);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the empty name of the package itself
// gives "_rels/.rels". sourceOfRels() goes the other way; the two must agree for open() to follow
// relationships.
std::string relsPartOf(const std::string &part)
{
    auto slash = part.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return dir + "_rels/" + file + ".rels";
}

// Takes the lowest free id: beside rId1 and rId3 the new one is rId2. Ids already present are left
// alone, because the XML of the source part refers to them. The caller must store the returned id
// where the new part is referred to by it. An empty document first gets its root element.
std::string addRelationship(pugi::xml_document &rels, const std::string &type, const std::string &target)
{
    pugi::xml_node root = rels.document_element();
    if (!root) {
        root = rels.append_child("Relationships");
        root.append_attribute("xmlns").set_value(ns::pkgRel);
    }
    int n = 1;
    std::string id;
    for (;; ++n) {
        id = "rId" + std::to_string(n);
        if (!root.find_child_by_attribute("Relationship", "Id", id.c_str()))
            break;
    }
    pugi::xml_node r = root.append_child("Relationship");
    r.append_attribute("Id").set_value(id.c_str());
    r.append_attribute("Type").set_value(type.c_str());
    r.append_attribute("Target").set_value(target.c_str());
    return id;
}

void addContentDefault(pugi::xml_document &types, const char *ext, const char *type)
{
    pugi::xml_node root = types.document_element();
    // An extension already declared keeps the type it has, in whatever letter case it is written.
    for (pugi::xml_node d : root.children("Default"))
        if (QString::fromUtf8(d.attribute("Extension").value()).compare(QLatin1String(ext), Qt::CaseInsensitive) == 0)
            return;
    pugi::xml_node d = root.prepend_child("Default");
    d.append_attribute("Extension").set_value(ext);
    d.append_attribute("ContentType").set_value(type);
}

void addContentOverride(pugi::xml_document &types, const std::string &part, const char *type)
{
    pugi::xml_node root = types.document_element();
    // Content types name a part with a leading slash, "/xl/styles.xml", while the part map and the
    // sheets hold it without one.
    std::string name = "/" + part;
    if (root.find_child_by_attribute("Override", "PartName", name.c_str()))
        return;
    pugi::xml_node o = root.append_child("Override");
    o.append_attribute("PartName").set_value(name.c_str());
    o.append_attribute("ContentType").set_value(type);
}

void removeContentOverride(pugi::xml_document &types, const std::string &part)
{
    std::string name = "/" + part;
    pugi::xml_node root = types.document_element();
    // The search starts anew after each removal, so repeated entries for one part go as well.
    while (pugi::xml_node o = root.find_child_by_attribute("Override", "PartName", name.c_str()))
        root.remove_child(o);
}

// Converts a width in characters to the one kept in the file, counting 7 pixels for a character
// and 5 for the cell's padding, cut down to 1/256. Ten characters give 75 / 7 * 256 = 2742.86, cut
// to 2742, which is 10.7109375.
double fileWidth(double characters)
{
    if (characters <= 0)
        return 0;
    return std::trunc((characters * 7 + 5) / 7 * 256) / 256;
}

int pixelsOfFileWidth(double w)
{
    return int(std::trunc(w * 7 + 0.5));
}

// The way back goes through whole pixels, which absorbs what fileWidth() cut off: 10.7109375 * 7 +
// 0.5 is cut to 75, and (75 - 5) / 7 is 10 characters again. A column no wider than its padding
// counts as 0.
double charactersOfFileWidth(double w)
{
    int px = pixelsOfFileWidth(w);
    if (px <= 5)
        return 0;
    return std::round((px - 5) / 7.0 * 100) / 100;
}

// ---------------------------------------------------------------- book data

Worksheet *BookData::findSheet(const QString &name) const
{
    // Letter case is ignored, so "Data" and "DATA" are one sheet; addSheet() and setName() rely on
    // this to refuse such a pair.
    for (const auto &s : sheets)
        if (s->d->name.compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

// Counts from 0 and gives -1 for a sheet not in the list. Worksheet::index() adds 1, so there a
// missing sheet becomes 0.
int BookData::indexOf(const SheetData *s) const
{
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i]->d.get() == s)
            return int(i);
    return -1;
}

pugi::xml_node BookData::definedNames(bool create)
{
    pugi::xml_node root = workbook.document_element();
    pugi::xml_node dn = root.child("definedNames");
    if (!dn && create)
        dn = childInOrder(root, "definedNames", kWorkbookOrder);
    return dn;
}

// Hands over the stored formula texts by reference, so `fn` rewrites them in place. Defined names
// are not among them; callers that change references go through those separately, as shiftAll()
// and setName() do.
void BookData::forEachFormula(const std::function<void(SheetData &, QString &)> &fn)
{
    for (auto &s : sheets)
        for (QString &f : s->d->formulas)
            fn(*s->d, f);
}

// Carries an insertion or deletion of cells on sheet `changed` into what may refer to them:
// formulas, the objects of the sheets and defined names. The sheets' own cells are not moved here.
void BookData::shiftAll(const SheetData &changed, const RefEdit &edit)
{
    forEachFormula([&](SheetData &owner, QString &f) {
        // A formula on another sheet can reach the changed one only by naming it, which takes a
        // "!". Without one, "A5+1" on another sheet means that sheet's own A5 and must stay.
        if (&owner != &changed && !f.contains(u'!'))
            return;
        f = shiftReferences(f, owner.name, changed.name, edit);
    });
    for (auto &s : sheets)
        moveSheetObjects(*this, *s->d, changed, edit);
    if (pugi::xml_node dn = definedNames(false)) {
        for (pugi::xml_node n : dn.children("definedName")) {
            QString f = QString::fromUtf8(n.child_value());
            // A defined name stands on no sheet, hence the empty owner. The XML is written only
            // when the text really changed.
            QString g = shiftReferences(f, QString(), changed.name, edit);
            if (g != f)
                n.text().set(g.toUtf8().constData());
        }
    }
}

} // namespace xlsx

// ---------------------------------------------------------------- workbook

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The part whose relationships a relationship part holds: "xl/_rels/workbook.xml.rels" is
// "xl/workbook.xml"'s, "_rels/.rels" the package's own ("").
std::string sourceOfRels(const std::string &rels)
{
    const auto at = rels.rfind("_rels/");
    if (at == std::string::npos)
        return {};
    std::string file = rels.substr(at + 6);
    if (file.size() >= 5 && file.compare(file.size() - 5, 5, ".rels") == 0)
        file.resize(file.size() - 5);
    return rels.substr(0, at) + file;
}

WorkbookError damaged(const QString &path, const QString &detail = {})
{
    QString m = QStringLiteral("Файл \"%1\" повреждён или не является книгой Excel (.xlsx)").arg(nativePath(path));
    if (!detail.isEmpty())
        m += QStringLiteral(": ") + detail;
    return WorkbookError(WorkbookError::Kind::Damaged, m);
}

// A document without a root element counts as damaged too, so that code after this call may use
// document_element() unchecked. The parser works on its own copy of the bytes, which lets callers
// pass the temporary that take() returns.
void loadXml(pugi::xml_document &doc, const std::string &data, const QString &path, const char *part)
{
    if (!doc.load_buffer(data.data(), data.size()) || !doc.document_element())
        throw damaged(path, QStringLiteral("часть %1").arg(QString::fromUtf8(part)));
}

bool endsWith(const char *s, const char *tail)
{
    std::size_t a = std::strlen(s), b = std::strlen(tail);
    return a >= b && std::strcmp(s + a - b, tail) == 0;
}

// Why a relationship's part is left out of the workbook, whatever part refers to it: data the
// workbook never shows (custom XML and a sheet's custom properties, the preview thumbnail), and
// the calculation chain, which the spreadsheet rebuilds on opening. Every other part is kept.
enum class LeftOut { No, CustomData, Thumbnail, CalcChain };

// Types are compared by their tail because the same kind of relationship may carry a different
// namespace in front. The results differ in what the user hears: open() records custom data and
// thumbnails as dropped, but leaves the calculation chain out without a record.
LeftOut leftOutByType(const char *type)
{
    if (endsWith(type, "/customXml") || endsWith(type, "/customXmlProps") || endsWith(type, "/customProperty"))
        return LeftOut::CustomData;
    if (endsWith(type, "/metadata/thumbnail"))
        return LeftOut::Thumbnail;
    if (endsWith(type, "/calcChain"))
        return LeftOut::CalcChain;
    return LeftOut::No;
}

// The parts the writer itself reads and writes: one of them past the size bound makes the file
// no workbook to work on, where any other such part is only left out.
bool modelledByType(const char *type)
{
    return endsWith(type, "/officeDocument") || endsWith(type, "/worksheet") || endsWith(type, "/styles")
        || endsWith(type, "/sharedStrings");
}

// Whether an attribute names a relationship of its part (r:id, r:embed, r:link ...).
bool isRelationshipAttribute(pugi::xml_node element, const pugi::xml_attribute &a)
{
    const char *name = a.name();
    const char *colon = std::strchr(name, ':');
    if (!colon || std::strncmp(name, "xmlns", 5) == 0)
        return false;
    // The prefix is looked up, not taken to be "r": the nearest declaration, from the element
    // itself outwards, decides which namespace it stands for. An attribute whose value merely
    // happens to equal a relationship id is thereby not mistaken for a reference.
    const std::string declaration = "xmlns:" + std::string(name, colon);
    for (pugi::xml_node n = element; n; n = n.parent())
        if (pugi::xml_attribute ns = n.attribute(declaration.c_str()))
            return endsWith(ns.value(), "/relationships") && std::strstr(ns.value(), "officeDocument");
    return false;
}

// The part's XML without what refers to the relationships left out (`ids`): each element that
// names one goes, and so does an element it leaves empty; in a drawing the whole picture or
// shape it belongs to goes. Returns false when the part is not XML that could be read.
bool withoutReferences(std::string &xml, const std::set<std::string> &ids)
{
    pugi::xml_document doc;
    // Text of blanks alone is kept; the default parsing would drop it, and the part is printed
    // again from this document.
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata) || !doc.document_element())
        return false;
    const pugi::xml_node root = doc.document_element();
    const char *rootName = root.name();
    const char *local = std::strchr(rootName, ':');
    local = local ? local + 1 : rootName;
    const bool wholeShapes = std::strcmp(local, "wsDr") == 0 || std::strcmp(local, "userShapes") == 0;
    // Elements are gathered first and removed afterwards, since removing a node under the walk
    // would cut off its way to the next sibling. The walk does not go below an element that
    // refers, as its content leaves with it.
    std::vector<pugi::xml_node> referring;
    std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node n) {
        for (pugi::xml_node c : n.children()) {
            if (c.type() != pugi::node_element)
                continue;
            bool refers = false;
            for (pugi::xml_attribute a : c.attributes())
                if (ids.count(a.value()) && isRelationshipAttribute(c, a))
                    refers = true;
            if (refers)
                referring.push_back(c);
            else
                walk(c);
        }
    };
    walk(root);
    if (referring.empty())
        return true;
    for (pugi::xml_node n : referring) {
        if (wholeShapes)
            while (n.parent() && n.parent() != root)
                n = n.parent();
        pugi::xml_node parent = n.parent();
        if (!parent)
            continue;   // went with a shape already
        parent.remove_child(n);
        // Goes upwards while the removal leaves a parent without child elements, and stops at the
        // root. When the sole entry of a list goes, the list element goes too, as an empty one may
        // not be allowed by the format.
        while (parent != root && parent.parent() && !parent.find_child([](pugi::xml_node c) { return c.type() == pugi::node_element; })) {
            pugi::xml_node up = parent.parent();
            up.remove_child(parent);
            parent = up;
        }
    }
    xml = printDocument(doc);
    return true;
}

// The sheet list is empty on purpose: save() fills it from the sheets in memory.
const char kNewWorkbook[] =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView/></bookViews><sheets/><calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/></workbook>";
// Worksheets and shared strings are not declared here; addSheet() and save() add their overrides
// when such parts come into being.
const char kNewTypes[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";
const char kNewRootRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
// The styles hold rId1, so the first sheet of a new book gets rId2 from addRelationship().
const char kNewWorkbookRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";
// The default row height of 15 is repeated in addSheet(), which sets the same number in SheetData;
// the two must be changed together.
const char kNewSheet[] =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/>"
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
    "</worksheet>";

// Returns the reason a name is refused, or an empty string for one that will do. Whether the name
// is already taken is not looked at here; the callers ask findSheet() for that.
QString checkSheetName(const QString &name)
{
    if (name.isEmpty() || name.size() > 31)
        return QStringLiteral("Имя листа \"%1\" должно содержать от 1 до 31 символа").arg(name);
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar c : name)
        if (forbidden.contains(c))
            return QStringLiteral("Имя листа \"%1\" содержит недопустимый символ \"%2\"").arg(name, c);
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return QStringLiteral("Имя листа \"%1\" не может начинаться или заканчиваться апострофом").arg(name);
    return {};
}

} // namespace

Worksheet::Worksheet(xlsx::BookData *book, std::unique_ptr<xlsx::SheetData> data) : b(book), d(std::move(data)) {}
Worksheet::~Worksheet() = default;

QString Worksheet::name() const { return d->name; }
int Worksheet::index() const { return b->indexOf(d.get()) + 1; }
// An empty state means visible; open() turns an explicit "visible" into that form. Any other state
// counts as hidden, whatever its word, so code that tests visibility should test for emptiness.
bool Worksheet::isHidden() const { return !d->state.isEmpty(); }

// All checks come before the first change, so a refused name leaves the book as it was. Finding
// this very sheet under the new name is allowed: that is how a change of letter case alone gets
// through.
void Worksheet::setName(const QString &name)
{
    QString problem = checkSheetName(name);
    if (problem.isEmpty()) {
        Worksheet *other = b->findSheet(name);
        if (other && other != this)
            problem = QStringLiteral("Лист с именем \"%1\" уже есть в книге").arg(name);
    }
    if (!problem.isEmpty())
        throw WorkbookError(WorkbookError::Kind::BadArgument, problem);
    if (name == d->name)
        return;
    const QString old = d->name;
    // A formula without "!" names no sheet and cannot hold the old name. References are rewritten
    // before d->name changes, with the old name passed along as the one to look for.
    b->forEachFormula([&](SheetData &, QString &f) {
        if (f.contains(u'!'))
            f = renameSheetReferences(f, old, name);
    });
    if (pugi::xml_node dn = b->definedNames(false))
        for (pugi::xml_node n : dn.children("definedName")) {
            QString f = QString::fromUtf8(n.child_value());
            QString g = renameSheetReferences(f, old, name);
            if (g != f)
                n.text().set(g.toUtf8().constData());
        }
    d->name = name;
}

void Worksheet::setHidden(bool hidden)
{
    // A sheet already hidden keeps the exact state it was read with, since hiding it again returns
    // here.
    if (hidden == isHidden())
        return;
    if (hidden) {
        int visible = 0;
        for (const auto &s : b->sheets)
            visible += s->d->state.isEmpty() ? 1 : 0;
        // This sheet is still visible at this point and is counted too, so a count of 1 means it
        // is the last one.
        if (visible <= 1)
            throw WorkbookError(WorkbookError::Kind::BadArgument,
                                QStringLiteral("Нельзя скрыть единственный видимый лист \"%1\"").arg(d->name));
        d->state = QStringLiteral("hidden");
    } else {
        d->state.clear();
    }
}

// The package documents must be loaded before addSheet(), which writes a relationship and a
// content type into them. The new book has no path, so save() without an argument throws until a
// path has been given once.
Workbook::Workbook() : d(std::make_unique<BookData>())
{
    d->contentTypes.load_string(kNewTypes);
    d->rootRels.load_string(kNewRootRels);
    d->workbook.load_string(kNewWorkbook);
    d->workbookRels.load_string(kNewWorkbookRels);
    d->workbookPart = "xl/workbook.xml";
    d->stylesPart = "xl/styles.xml";
    d->styles.initDefault();
    addSheet(QStringLiteral("Лист1"));
}

Workbook::Workbook(std::unique_ptr<xlsx::BookData> data) : d(std::move(data)) {}
// Moving hands over the pointer to BookData, not the data itself, so the back pointers held by the
// worksheets stay right and references to sheets survive the move.
Workbook::Workbook(Workbook &&) noexcept = default;
Workbook &Workbook::operator=(Workbook &&) noexcept = default;
Workbook::~Workbook() = default;

QString Workbook::path() const { return d->path; }
const QList<DroppedPart> &Workbook::droppedParts() const { return d->dropped; }

QString DroppedPart::text() const
{
    switch (reason) {
    case Reason::CustomData: return name + QStringLiteral(": пользовательские данные XML, в книге не видны");
    case Reason::Thumbnail: return name + QStringLiteral(": эскиз для предварительного просмотра файла");
    case Reason::TooLarge:
        // A shift by 20 bits turns bytes into megabytes, so the text follows the constant when the
        // limit is changed.
        return name + QStringLiteral(": часть больше %1 МБ").arg(Workbook::MaxPartBytes >> 20);
    }
    return name;
}

// With nothing left out there is no heading either: the caller gets an empty list and not a lone
// first line.
QList<QString> leftOutLines(const QString &templatePath, const QList<DroppedPart> &parts)
{
    QList<QString> out;
    if (parts.isEmpty())
        return out;
    out << QStringLiteral("Шаблон \"%1\": в отчеты не перенесено").arg(QDir::toNativeSeparators(templatePath));
    for (const DroppedPart &p : parts)
        out << p.text();
    return out;
}

// Copies field by field, because the XML documents cannot be copied by assignment and need
// reset(). A field added to SheetData has to be added here as well, or copies of a book lose it
// without any error.
std::unique_ptr<SheetData> SheetData::clone() const
{
    auto s = std::make_unique<SheetData>();
    s->name = name;
    s->state = state;
    s->sheetId = sheetId;
    s->relId = relId;
    s->part = part;
    s->doc.reset(doc);
    s->rels.reset(rels);
    s->hasRels = hasRels;
    s->rows = rows;
    s->cols = cols;
    s->merges = merges;
    s->formulas = formulas;
    s->arrays = arrays;
    s->pictures = pictures;
    s->drawingPart = drawingPart;
    s->defaultRowHeight = defaultRowHeight;
    s->defaultColWidth = defaultColWidth;
    return s;
}

// As with the sheets, a new field of BookData must be added here by hand.
std::unique_ptr<BookData> BookData::clone() const
{
    auto b = std::make_unique<BookData>();
    b->parts = parts;
    b->contentTypes.reset(contentTypes);
    b->rootRels.reset(rootRels);
    b->workbook.reset(workbook);
    b->workbookRels.reset(workbookRels);
    b->workbookPart = workbookPart;
    b->stylesPart = stylesPart;
    b->stringsPart = stringsPart;
    b->styles = styles;
    b->strings = strings;
    // Worksheets are built anew around cloned data so that they point to the new book; a copied
    // pointer would let edits in the copy reach into the original.
    for (const auto &sheet : sheets)
        b->sheets.push_back(std::unique_ptr<Worksheet>(new Worksheet(b.get(), sheet->d->clone())));
    b->path = path;
    b->dropped = dropped;
    b->quoteCache = quoteCache;
    b->dateCache = dateCache;
    b->dateTimeCache = dateTimeCache;
    return b;
}

Workbook Workbook::copy() const
{
    return Workbook(d->clone());
}
int Workbook::sheetCount() const { return int(d->sheets.size()); }

// Goes through fixed stages: list the archive, follow relationships to find the parts worth
// keeping, weigh and unpack them, then move the modelled parts into documents. Styles and shared
// strings are loaded before the sheets. A failure at any stage is thrown as a WorkbookError, and
// the half-built book goes with its unique_ptr.
Workbook Workbook::open(const QString &path)
{
    QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        throw WorkbookError(WorkbookError::Kind::FileNotFound,
                            QStringLiteral("Файл \"%1\" не найден").arg(nativePath(path)));
    {
        // Opened once just to tell a file that cannot be read, with the system's reason, from one
        // that is not an archive: a failure of zip_open() below is reported as damage.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw WorkbookError(WorkbookError::Kind::CannotWrite,
                                QStringLiteral("Не удается прочитать файл \"%1\": %2").arg(nativePath(path), file.errorString()));
    }

    auto book = std::make_unique<BookData>();
    book->path = fi.absoluteFilePath();
    std::vector<std::string> leftOut;   // parts of the package that nothing refers to
    {
        // The archive is read from the file as its parts are asked for: its directory first,
        // then only the parts the workbook keeps. A part left out costs nothing, however large.
        int zipError = 0;
        zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &zipError);
        if (!za)
            throw damaged(path);
        // The package's entries by name; nothing is unpacked yet.
        struct Entry
        {
            zip_uint64_t index;
            zip_uint64_t size;   // as the archive states it
        };
        std::map<std::string, Entry> entries;
        const zip_int64_t n = zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
                continue;
            std::string name = st.name;
            if (!name.empty() && name.back() == '/')
                continue;
            // When a name occurs twice, the later entry replaces the earlier. A size the archive
            // does not state counts as 0 and passes the checks made beforehand; the reading loop
            // in unpack() then holds it to the limits.
            entries[name] = Entry{zip_uint64_t(i), (st.valid & ZIP_STAT_SIZE) ? st.size : 0};
        }
        // Counts the bytes of all unpack() calls together, relationship parts included.
        qint64 unpacked = 0;
        // Closes the archive and hands back the error to throw, so it must be called in the throw
        // itself and not to prepare an error in advance.
        auto tooLarge = [&] {
            zip_discard(za);
            return damaged(path, QStringLiteral("части книги вместе больше %1 МБ").arg(MaxTotalBytes >> 20));
        };
        // A part that unpacks beyond any real workbook's, or beyond all parts' limit, would only
        // eat memory and time: it is refused before it is read, or as soon as it reads past.
        auto unpack = [&](const std::string &name) {
            const Entry &e = entries.at(name);
            auto oversized = [&] {
                zip_discard(za);
                return damaged(path, QStringLiteral("часть %1 больше %2 МБ")
                                         .arg(QString::fromUtf8(name.c_str()))
                                         .arg(MaxPartBytes >> 20));
            };
            if (e.size > zip_uint64_t(MaxPartBytes))
                throw oversized();
            if (unpacked + qint64(e.size) > MaxTotalBytes)
                throw tooLarge();
            zip_file_t *zf = zip_fopen_index(za, e.index, 0);
            if (!zf) {
                zip_discard(za);
                throw damaged(path, QString::fromUtf8(name.c_str()));
            }
            std::string data;
            char buf[65536];
            zip_int64_t got;
            while ((got = zip_fread(zf, buf, sizeof buf)) > 0) {
                // The stated size has been checked already, but it may be missing or untrue.
                // Counting what really comes out stops the reading at most one 64 KB buffer past
                // the limit.
                if (qint64(data.size()) + got > MaxPartBytes) {
                    zip_fclose(zf);
                    throw oversized();
                }
                if (unpacked + got > MaxTotalBytes) {
                    zip_fclose(zf);
                    throw tooLarge();
                }
                unpacked += got;
                data.append(buf, std::size_t(got));
            }
            bool failed = got < 0;
            zip_fclose(zf);
            if (failed) {
                zip_discard(za);
                throw damaged(path, QString::fromUtf8(name.c_str()));
            }
            return data;
        };
        // The parts the package reaches through its relationships, from its own (_rels/.rels)
        // to the workbook's, the sheets', the drawings' and so on: only the relationship parts
        // are read to find them. A part nothing refers to is left out of the workbook, so that
        // it is not copied into every report made from it; so is one that is never shown
        // (leftOutByType) or that unpacks past MaxPartBytes, with its relationship and what in
        // the part refers to it. Left out, it is not unpacked either.
        std::set<std::string> reached;
        std::deque<std::string> relsToRead;
        std::map<std::string, std::set<std::string>> leftOutIds;   // part -> relationships left out
        std::set<std::string> droppedNames;
        auto reach = [&](const std::string &part) {
            // A part is taken once, however many relationships lead to it, which also ends cycles
            // of parts that refer to each other. Names that are not in the archive are passed over
            // here; if such a part is needed, take() reports it later.
            if (!entries.count(part) || !reached.insert(part).second)
                return;
            const std::string rels = relsPartOf(part);
            if (entries.count(rels) && reached.insert(rels).second)
                relsToRead.push_back(rels);
        };
        auto drop = [&](const std::string &part, DroppedPart::Reason reason) {
            const auto e = entries.find(part);
            // Recorded once even when several relationships lead to the part, and not at all when
            // the archive has no such entry.
            if (e == entries.end() || !droppedNames.insert(part).second)
                return;
            book->dropped.append(DroppedPart{QString::fromStdString(part), reason, qint64(e->second.size)});
        };
        // The content types are named by no relationship, so they have to be put among the reached
        // parts by hand, as does the package's own relationship part.
        reach("[Content_Types].xml");
        if (entries.count("_rels/.rels") && reached.insert("_rels/.rels").second)
            relsToRead.push_back("_rels/.rels");
        while (!relsToRead.empty()) {
            const std::string rels = relsToRead.front();
            relsToRead.pop_front();
            std::string xml = unpack(rels);
            pugi::xml_document doc;
            // A relationship part that cannot be parsed is kept as it stands, and no target is
            // followed from it.
            if (doc.load_buffer(xml.data(), xml.size())) {
                const std::string source = sourceOfRels(rels);
                bool dropped = false;
                pugi::xml_node list = doc.document_element();
                for (pugi::xml_node r = list.child("Relationship"); r;) {
                    // Read before `r` may be removed from the list below.
                    const pugi::xml_node next = r.next_sibling("Relationship");
                    const char *type = r.attribute("Type").value();
                    const bool external = std::strcmp(r.attribute("TargetMode").value(), "External") == 0;
                    std::vector<std::string> targets;
                    if (!external) {
                        targets.push_back(resolveTarget(source, r.attribute("Target").value()));
                        // The archive may hold the name either as written in the relationship or
                        // decoded: for "my%20image.png" both that and "my image.png" are tried.
                        const std::string decoded =
                            QByteArray::fromPercentEncoding(QByteArray::fromStdString(targets[0])).toStdString();
                        if (decoded != targets[0])
                            targets.push_back(decoded);
                    }
                    const LeftOut why = leftOutByType(type);
                    bool tooLarge = false;
                    // A modelled part is never dropped for its size: it goes on to unpack(), which
                    // refuses the whole file. Another part past the limit is dropped alone.
                    if (why == LeftOut::No && !modelledByType(type))
                        for (const std::string &t : targets)
                            if (const auto e = entries.find(t); e != entries.end() && e->second.size > zip_uint64_t(MaxPartBytes))
                                tooLarge = true;
                    if (why != LeftOut::No || tooLarge) {
                        // The calculation chain matches none of these branches: its relationship
                        // is removed without telling the user.
                        for (const std::string &t : targets) {
                            if (tooLarge)
                                drop(t, DroppedPart::Reason::TooLarge);
                            else if (why == LeftOut::CustomData)
                                drop(t, DroppedPart::Reason::CustomData);
                            else if (why == LeftOut::Thumbnail)
                                drop(t, DroppedPart::Reason::Thumbnail);
                        }
                        // The package's own relationships are named by no part's XML.
                        if (!source.empty())
                            leftOutIds[source].insert(r.attribute("Id").value());
                        // A relationship left in place would point to a part that is not in the
                        // saved package.
                        list.remove_child(r);
                        dropped = true;
                    } else {
                        for (const std::string &t : targets)
                            reach(t);
                    }
                    r = next;
                }
                if (dropped)
                    xml = printDocument(doc);
            }
            book->parts[rels] = std::move(xml);
        }
        // All of them together are weighed before any is unpacked.
        qint64 total = unpacked;
        for (const std::string &part : reached) {
            if (book->parts.count(part))
                continue;
            const zip_uint64_t size = entries.at(part).size;
            if (size > zip_uint64_t(MaxPartBytes))
                unpack(part);   // refused as the part too large that it is
            // Relationship parts are already counted in the starting value through `unpacked`; the
            // others add the size the archive states.
            total += qint64(size);
        }
        if (total > MaxTotalBytes)
            throw tooLarge();
        // Relationship parts stored above are skipped: they may have been printed again without
        // some entries, and unpacking them anew would bring those back.
        for (const std::string &part : reached)
            if (!book->parts.count(part))
                book->parts[part] = unpack(part);
        // With a relationship gone, an attribute such as r:id="rId3" would name nothing, so the
        // parts' own XML is cut to match.
        for (const auto &[part, ids] : leftOutIds) {
            auto it = book->parts.find(part);
            if (it != book->parts.end() && !withoutReferences(it->second, ids))
                throw damaged(path, QString::fromStdString(part));
        }
        for (const auto &entry : entries)
            if (!reached.count(entry.first))
                leftOut.push_back(entry.first);
        zip_discard(za);
    }

    // Moves a part out of the map, throwing when it is not there. This keeps the rule save()
    // relies on: what remains in `parts` is written out unchanged, and what has been taken is
    // generated anew from its model.
    auto take = [&](const std::string &name) -> std::string {
        auto it = book->parts.find(name);
        if (it == book->parts.end())
            throw damaged(path, QStringLiteral("нет части %1").arg(QString::fromStdString(name)));
        std::string s = std::move(it->second);
        book->parts.erase(it);
        return s;
    };
    loadXml(book->contentTypes, take("[Content_Types].xml"), path, "[Content_Types].xml");
    // `leftOut` holds the entries that were not reached, dropped parts included, so the content
    // types do not declare parts the saved package lacks.
    for (const std::string &part : leftOut)
        removeContentOverride(book->contentTypes, part);
    loadXml(book->rootRels, take("_rels/.rels"), path, "_rels/.rels");
    for (pugi::xml_node r : book->rootRels.document_element().children("Relationship"))
        if (endsWith(r.attribute("Type").value(), "/officeDocument"))
            book->workbookPart = resolveTarget("", r.attribute("Target").value());
    if (book->workbookPart.empty())
        throw damaged(path, QStringLiteral("нет книги"));
    loadXml(book->workbook, take(book->workbookPart), path, "workbook");
    const std::string wbRelsPart = relsPartOf(book->workbookPart);
    loadXml(book->workbookRels, take(wbRelsPart), path, "workbook.xml.rels");

    // Sheets name their parts by relationship id alone, so the targets are gathered before the
    // sheet list is read.
    std::map<std::string, std::string> sheetTargets;   // rel id -> part
    for (pugi::xml_node r : book->workbookRels.document_element().children()) {
        const char *type = r.attribute("Type").value();
        std::string target = resolveTarget(book->workbookPart, r.attribute("Target").value());
        if (endsWith(type, "/styles"))
            book->stylesPart = target;
        else if (endsWith(type, "/sharedStrings"))
            book->stringsPart = target;
        else if (endsWith(type, "/worksheet"))
            sheetTargets[r.attribute("Id").value()] = target;
    }
    try {
        // A book without styles gets the default set together with its relationship and content
        // type, so that what save() writes under this name is connected to the book.
        if (book->stylesPart.empty()) {
            book->stylesPart = "xl/styles.xml";
            addRelationship(book->workbookRels, ns::relStyles, "styles.xml");
            addContentOverride(book->contentTypes, book->stylesPart,
                               "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
            book->styles.initDefault();
        } else {
            book->styles.load(take(book->stylesPart));
        }
        // Shared strings are optional: when the relationship leads to no part the table simply
        // stays empty. A styles part that is named but missing is an error, through take().
        if (!book->stringsPart.empty() && book->parts.count(book->stringsPart))
            book->strings.load(take(book->stringsPart));
    } catch (const WorkbookError &) {
        // Errors that already carry their own message pass through; the handler below replaces the
        // others by the general one, which names the file.
        throw;
    } catch (const std::exception &) {
        throw damaged(path, QStringLiteral("оформление или строки"));
    }

    pugi::xml_node sheetsNode = book->workbook.document_element().child("sheets");
    for (pugi::xml_node s : sheetsNode.children("sheet")) {
        std::string rid;
        // The prefix may be other than "r", so any attribute ending in ":id" serves; "sheetId" has
        // no colon and does not match.
        for (pugi::xml_attribute a : s.attributes())
            if (endsWith(a.name(), ":id"))
                rid = a.value();
        auto t = sheetTargets.find(rid);
        // Only relationships of the worksheet type are in the map, so a chart sheet, for one,
        // makes the file refused.
        if (t == sheetTargets.end())
            throw damaged(path, QStringLiteral("лист \"%1\" не является таблицей").arg(QString::fromUtf8(s.attribute("name").value())));
        auto data = std::make_unique<SheetData>();
        data->name = QString::fromUtf8(s.attribute("name").value());
        data->state = QString::fromUtf8(s.attribute("state").value());
        if (data->state == QLatin1String("visible"))
            data->state.clear();
        data->sheetId = s.attribute("sheetId").as_int();
        data->relId = rid;
        data->part = t->second;
        std::string xml = take(data->part);
        // The sheet's relationships move into its own data and leave the part map, as take() does
        // for the sheet's XML. A sheet without such a part keeps hasRels as it was.
        auto relsIt = book->parts.find(relsPartOf(data->part));
        if (relsIt != book->parts.end()) {
            loadXml(data->rels, relsIt->second, path, "sheet rels");
            data->hasRels = true;
            book->parts.erase(relsIt);
        }
        auto sheet = std::unique_ptr<Worksheet>(new Worksheet(book.get(), std::move(data)));
        try {
            loadSheet(*book, *sheet->d, xml);
        } catch (const WorkbookError &) {
            throw;
        } catch (const std::exception &) {
            throw damaged(path, QStringLiteral("лист \"%1\"").arg(sheet->d->name));
        }
        book->sheets.push_back(std::move(sheet));
    }
    if (book->sheets.empty())
        throw damaged(path, QStringLiteral("в книге нет листов"));
    // the sheets now stand in our own list
    sheetsNode.remove_children();
    return Workbook(std::move(book));
}

// The const overload does the check and the lookup; the cast gives back the write access this
// object has anyway. The overloads by name are built the same way.
Worksheet &Workbook::sheet(int index)
{
    return const_cast<Worksheet &>(std::as_const(*this).sheet(index));
}

const Worksheet &Workbook::sheet(int index) const
{
    // Sheets are numbered from 1 for callers and from 0 in the vector.
    if (index < 1 || index > int(d->sheets.size()))
        throw WorkbookError(WorkbookError::Kind::NoSheet,
                            QStringLiteral("В книге нет листа с номером %1").arg(index));
    return *d->sheets[std::size_t(index - 1)];
}

Worksheet &Workbook::sheet(const QString &name)
{
    return const_cast<Worksheet &>(std::as_const(*this).sheet(name));
}

const Worksheet &Workbook::sheet(const QString &name) const
{
    Worksheet *s = d->findSheet(name);
    if (!s) {
        QString file = d->path.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(nativePath(d->path));
        throw WorkbookError(WorkbookError::Kind::NoSheet,
                            QStringLiteral("В книге%1 нет листа \"%2\"").arg(file, name));
    }
    return *s;
}

bool Workbook::hasSheet(const QString &name) const
{
    return d->findSheet(name) != nullptr;
}

Worksheet &Workbook::addSheet(const QString &requested, int position)
{
    QString name = requested;
    if (name.isEmpty()) {
        for (int n = 1;; ++n) {
            name = QStringLiteral("Лист%1").arg(n);
            if (!d->findSheet(name))
                break;
        }
    }
    QString problem = checkSheetName(name);
    if (problem.isEmpty() && d->findSheet(name))
        problem = QStringLiteral("Лист с именем \"%1\" уже есть в книге").arg(name);
    if (!problem.isEmpty())
        throw WorkbookError(WorkbookError::Kind::BadArgument, problem);
    int count = int(d->sheets.size());
    int at = (position < 1 || position > count) ? count : position - 1;   // 0-based

    auto data = std::make_unique<SheetData>();
    data->name = name;
    int maxId = 0;
    for (const auto &s : d->sheets)
        maxId = qMax(maxId, s->d->sheetId);
    // One more than the highest id in use, so it differs from the ids of all present sheets even
    // where those have gaps.
    data->sheetId = maxId + 1;
    std::string dir = "xl/worksheets/";
    for (int n = 1;; ++n) {
        std::string part = dir + "sheet" + std::to_string(n) + ".xml";
        // Both places must be searched: open() moves the sheets' parts out of the map, so their
        // names are known only to the sheets, while a name in the map belongs to a raw part kept
        // from the file.
        bool used = d->parts.count(part) > 0;
        for (const auto &s : d->sheets)
            used = used || s->d->part == part;
        if (!used) {
            data->part = part;
            break;
        }
    }
    std::string target = data->part;
    auto slash = d->workbookPart.rfind('/');
    std::string wbDir = slash == std::string::npos ? std::string() : d->workbookPart.substr(0, slash + 1);
    // A relationship target is read relative to the workbook's folder: beside "xl/workbook.xml"
    // the part "xl/worksheets/sheet2.xml" becomes "worksheets/sheet2.xml". When the part lies
    // outside that folder, a leading slash makes the name absolute.
    if (target.rfind(wbDir, 0) == 0)
        target = target.substr(wbDir.size());
    else
        target = "/" + target;
    data->relId = addRelationship(d->workbookRels, ns::relWorksheet, target);
    addContentOverride(d->contentTypes, data->part, ns::ctWorksheet);
    data->doc.load_string(kNewSheet);
    data->defaultRowHeight = 15;

    // sheet-local names and the active tab keep pointing at the same sheets
    if (at < count) {
        // Both numbers count sheets from 0. Inserting at 1 into three sheets leaves 0 alone and
        // turns 1 into 2 and 2 into 3. Appending moves no sheet, hence the test for `at < count`.
        if (pugi::xml_node dn = d->definedNames(false))
            for (pugi::xml_node n : dn.children("definedName"))
                if (pugi::xml_attribute a = n.attribute("localSheetId"); a && a.as_int() >= at)
                    a.set_value(a.as_int() + 1);
        pugi::xml_node view = d->workbook.document_element().child("bookViews").child("workbookView");
        if (pugi::xml_attribute a = view.attribute("activeTab"); a && a.as_int() >= at)
            a.set_value(a.as_int() + 1);
    }
    auto sheet = std::unique_ptr<Worksheet>(new Worksheet(d.get(), std::move(data)));
    // The vector holds pointers, so the returned reference stays good when later insertions move
    // its elements.
    Worksheet &ref = *sheet;
    d->sheets.insert(d->sheets.begin() + at, std::move(sheet));
    return ref;
}

namespace {

// One part of a package, deflated before it goes into the archive: the archive copies the
// packed bytes as they stand (their size, checksum and method are given), compressing nothing.
struct PackedPart
{
    PackedPart() { zip_error_init(&error); }
    ~PackedPart() { zip_error_fini(&error); }
    // Not to be copied: the archive is given the object's address and comes back to it when it is
    // written.
    PackedPart(const PackedPart &) = delete;
    PackedPart &operator=(const PackedPart &) = delete;

    std::string bytes;          // a raw deflate stream
    zip_uint64_t size = 0;      // the part's own size
    zip_uint32_t crc = 0;       // of the part's own bytes
    std::time_t mtime = 0;
    std::size_t readAt = 0;
    zip_error_t error;
};

// The archive's reading of a packed part.
zip_int64_t readPackedPart(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto *p = static_cast<PackedPart *>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // Starting from the beginning at each opening lets the archive read the part more than
        // once.
        p->readAt = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // At the end of the bytes n is 0, which tells the archive that the data is finished.
        const std::size_t n = std::min<std::size_t>(std::size_t(len), p->bytes.size() - p->readAt);
        if (n > 0)
            std::memcpy(data, p->bytes.data() + p->readAt, n);
        p->readAt += n;
        return zip_int64_t(n);
    }
    // Nothing is released here: the part belongs to the deque in save(), not to the archive.
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        // Checks that the caller's buffer has room for the structure and sets the part's error
        // when it has not.
        auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &p->error);
        if (!st)
            return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME
            | ZIP_STAT_ENCRYPTION_METHOD;
        // The sizes must not be confused: `size` and the checksum describe the part before
        // packing, `comp_size` the deflated stream the read command hands out.
        st->size = p->size;
        st->comp_size = p->bytes.size();
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        st->crc = p->crc;
        st->mtime = p->mtime;
        return zip_int64_t(sizeof(zip_stat_t));
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&p->error, data, len);
    case ZIP_SOURCE_SUPPORTS:
        // The list of supported commands ends at -1; a command added to the switch must be named
        // here too, or the archive will not know it may use it.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&p->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The parts of one save deflated through one compressor (fastest level, as the archive would
// pack them) and one output buffer: their memory is taken once per save and reused from part
// to part, not taken and given back to the system for every part.
class PartPacker
{
public:
    PartPacker()
    {
        // Negative window bits ask for a raw deflate stream without the zlib header and trailer,
        // which is the form a zip entry holds. If the start fails, pack() keeps returning false
        // and the archive does the packing.
        m_ready = deflateInit2(&m_z, 1, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~PartPacker()
    {
        if (m_ready)
            deflateEnd(&m_z);
    }
    PartPacker(const PartPacker &) = delete;
    PartPacker &operator=(const PartPacker &) = delete;

    // `data` packed into `part`; false when it could not be (the archive then packs it itself).
    // The output goes through the packer's own buffer, so that no part-sized buffer is taken.
    bool pack(const std::string &data, PackedPart &part)
    {
        // Empty parts are left to the archive as well. The reset makes the compressor begin a new,
        // independent stream with the memory it already has.
        if (!m_ready || data.empty() || deflateReset(&m_z) != Z_OK)
            return false;
        part.bytes.clear();
        constexpr std::size_t kFeed = std::size_t(1) << 30;   // within the compressor's counters
        const char *in = data.data();
        std::size_t left = data.size();
        int rc = Z_OK;
        while (left > 0) {
            const std::size_t take = std::min(left, kFeed);
            m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
            m_z.avail_in = uInt(take);
            in += take;
            left -= take;
            do {
                m_z.next_out = m_out.data();
                m_z.avail_out = uInt(m_out.size());
                // The stream may be finished only with the last feed; until then the compressor is
                // told that more input follows.
                rc = deflate(&m_z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
                if (rc == Z_STREAM_ERROR)
                    return false;
                // A completely filled buffer may mean that more output is waiting, so the loop
                // goes on until there is room left. A part that packs to 150,000 bytes is appended
                // as 65,536, 65,536 and 18,928.
                part.bytes.append(reinterpret_cast<const char *>(m_out.data()), m_out.size() - m_z.avail_out);
            } while (m_z.avail_out == 0);
        }
        // Anything but a proper end of the stream means the packed bytes are not whole; the caller
        // then discards the part and lets the archive pack the data.
        if (rc != Z_STREAM_END)
            return false;
        part.size = data.size();
        part.crc = zip_uint32_t(crc32_z(0, reinterpret_cast<const Bytef *>(data.data()), data.size()));
        return true;
    }

private:
    z_stream m_z{};
    bool m_ready = false;
    std::vector<Bytef> m_out = std::vector<Bytef>(std::size_t(1) << 16);
};

} // namespace

void Workbook::save()
{
    if (d->path.isEmpty())
        throw WorkbookError(WorkbookError::Kind::CannotWrite, QStringLiteral("Не задано имя файла книги"));
    save(d->path);
}

// Runs in a fixed order: sheets first, then strings and styles, then the workbook with its
// relationships, the content types last, as earlier steps may still add to them. The target file
// is not touched until the complete archive stands in memory, so an error while building it leaves
// the earlier file alone.
void Workbook::save(const QString &path)
{
    prepareTargetFile(path);
    // A copy, so that the generated parts go into this package and not into the raw parts the book
    // keeps; the book can be changed and saved again.
    std::map<std::string, std::string> out = d->parts;

    d->strings.beginSave();
    for (auto &s : d->sheets)
        saveSheet(*d, *s->d, out);

    // Asked after the sheets have been written, when the count is known. A book that already has a
    // strings part gets it even with no strings in it, because its relationship still points
    // there.
    if (d->strings.savedCount() > 0 || !d->stringsPart.empty()) {
        if (d->stringsPart.empty()) {
            d->stringsPart = "xl/sharedStrings.xml";
            addRelationship(d->workbookRels, ns::relStrings, "sharedStrings.xml");
            addContentOverride(d->contentTypes, d->stringsPart, ns::ctStrings);
        }
        out[d->stringsPart] = d->strings.save();
    }
    out[d->stylesPart] = d->styles.save();

    // the workbook: sheet list, active tab on a visible sheet, recalculation on opening
    pugi::xml_node wb = d->workbook.document_element();
    // The sheet entries below use the prefix "r", which a workbook read from a file may not
    // declare.
    if (!wb.attribute("xmlns:r"))
        wb.append_attribute("xmlns:r").set_value(ns::rel);
    std::string relAttr = "r:id";
    pugi::xml_node sheetsNode = childInOrder(wb, "sheets", kWorkbookOrder);
    // Rebuilt from the sheets in memory, whose order is the order of the tabs and the one
    // activeTab and localSheetId count by.
    sheetsNode.remove_children();
    int active = 0;
    pugi::xml_node view = childInOrder(wb, "bookViews", kWorkbookOrder).child("workbookView");
    if (!view)
        view = wb.child("bookViews").append_child("workbookView");
    active = view.attribute("activeTab").as_int();
    // An active tab that is out of range or hidden is replaced by the first visible sheet: with
    // three sheets, the first of them hidden, and activeTab 0, the result is 1. The search stops
    // at the last sheet at the latest, so the index stays in range.
    if (active < 0 || active >= int(d->sheets.size()) || !d->sheets[std::size_t(active)]->d->state.isEmpty()) {
        active = 0;
        while (active < int(d->sheets.size()) - 1 && !d->sheets[std::size_t(active)]->d->state.isEmpty())
            ++active;
    }
    // Zero is the default of this attribute, so it is written for a later sheet only.
    view.remove_attribute("activeTab");
    if (active > 0)
        view.append_attribute("activeTab").set_value(active);
    // firstSheet is the leftmost tab shown; past the active one it would leave that tab scrolled
    // out of view.
    if (pugi::xml_attribute fs = view.attribute("firstSheet"); fs && fs.as_int() > active)
        fs.set_value(active);
    for (std::size_t i = 0; i < d->sheets.size(); ++i) {
        SheetData &s = *d->sheets[i]->d;
        pugi::xml_node n = sheetsNode.append_child("sheet");
        n.append_attribute("name").set_value(s.name.toUtf8().constData());
        n.append_attribute("sheetId").set_value(s.sheetId);
        if (!s.state.isEmpty())
            n.append_attribute("state").set_value(s.state.toUtf8().constData());
        n.append_attribute(relAttr.c_str()).set_value(s.relId.c_str());
        // only the active sheet shows as selected
        for (pugi::xml_node v : s.root().child("sheetViews").children("sheetView")) {
            v.remove_attribute("tabSelected");
            if (int(i) == active)
                v.append_attribute("tabSelected").set_value("1");
        }
    }
    // The format does not allow a list of names without entries.
    if (pugi::xml_node dn = wb.child("definedNames"); dn && !dn.first_child())
        wb.remove_child(dn);
    pugi::xml_node calc = childInOrder(wb, "calcPr", kWorkbookOrder);
    calc.remove_attribute("fullCalcOnLoad");
    calc.append_attribute("fullCalcOnLoad").set_value("1");

    out[d->workbookPart] = printDocument(d->workbook);
    out[relsPartOf(d->workbookPart)] = printDocument(d->workbookRels);
    out["_rels/.rels"] = printDocument(d->rootRels);
    // The content types are added on their own, as the first entry of the archive, so a copy among
    // the other parts must not follow.
    out.erase("[Content_Types].xml");
    const std::string types = printDocument(d->contentTypes);

    // the package, built in memory
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *mem = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t *za = mem ? zip_open_from_source(mem, ZIP_TRUNCATE, &err) : nullptr;
    auto fail = [&](const char *what) {
        QString m = QStringLiteral("Не удается сохранить файл \"%1\": %2")
                        .arg(nativePath(path), QString::fromUtf8(what));
        return WorkbookError(WorkbookError::Kind::CannotWrite, m);
    };
    if (!za) {
        // When the archive could not be opened it has not taken over the memory source, which must
        // then be released here.
        if (mem)
            zip_source_free(mem);
        throw fail(zip_error_strerror(&err));
    }
    // An open archive owns its source and releases it on closing. The extra reference keeps the
    // memory alive so that the result can be read afterwards, and it is given back by the
    // zip_source_free() calls below.
    zip_source_keep(mem);
    // Parts are deflated here through one compressor; pictures, which are packed already, and
    // any part the compressor could not take go in as the archive stores or packs them itself.
    // The packed parts live until the archive is written.
    PartPacker packer;
    // A deque, because the archive holds pointers to these parts and growing at the end does not
    // move them. `out` and `types` must likewise outlive zip_close(): parts handed over as plain
    // buffers are not copied.
    std::deque<PackedPart> packedParts;
    const std::time_t now = std::time(nullptr);
    auto add = [&](const std::string &name, const std::string &data) {
        bool picture = name.size() > 4
            && (name.compare(name.size() - 4, 4, ".png") == 0 || name.compare(name.size() - 5, 5, ".jpeg") == 0
                || name.compare(name.size() - 4, 4, ".jpg") == 0);
        PackedPart *packed = nullptr;
        if (!picture) {
            packed = &packedParts.emplace_back();
            packed->mtime = now;
            if (!packer.pack(data, *packed)) {
                packedParts.pop_back();
                packed = nullptr;
            }
        }
        zip_source_t *s = packed ? zip_source_function(za, readPackedPart, packed)
                                 : zip_source_buffer(za, data.data(), data.size(), 0);
        zip_int64_t idx = s ? zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (idx < 0) {
            // The archive takes the source over only when adding succeeds; after a failure it is
            // still ours to release.
            if (s)
                zip_source_free(s);
            return false;
        }
        // For a part packed here the source itself states the method. For the others it is set by
        // hand: pictures are stored, the rest deflated at the fastest level.
        if (!packed)
            zip_set_file_compression(za, zip_uint64_t(idx), picture ? ZIP_CM_STORE : ZIP_CM_DEFLATE, picture ? 0 : 1);
        return true;
    };
    bool ok = add("[Content_Types].xml", types);
    for (const auto &[name, data] : out)
        ok = ok && add(name, data);
    // The sources are read during zip_close(), so errors in the parts may show up no earlier than
    // here. On success the archive object is gone; on failure it still exists and has to be
    // discarded.
    if (!ok || zip_close(za) != 0) {
        // The text is copied first, as it belongs to the archive that the next line destroys.
        std::string why = zip_error_strerror(zip_get_error(za));
        zip_discard(za);
        zip_source_free(mem);
        throw fail(why.c_str());
    }
    QByteArray bytes;
    zip_stat_t st;
    if (zip_source_open(mem) == 0) {
        if (zip_source_stat(mem, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            bytes.resize(qsizetype(st.size));
            zip_int64_t got = zip_source_read(mem, bytes.data(), st.size);
            // A short read empties the bytes, so the test below treats it like a failed opening
            // and no cut-off archive reaches the disk.
            if (got != zip_int64_t(st.size))
                bytes.clear();
        }
        zip_source_close(mem);
    }
    zip_source_free(mem);
    if (bytes.isEmpty())
        throw fail("zip");

    QString why;
    if (!saveWholeFile(path, bytes, &why))
        throw WorkbookError(WorkbookError::Kind::CannotWrite,
                            QStringLiteral("Не удается сохранить файл \"%1\": %2").arg(nativePath(path), why));
    // Set after the file has been written, so a failed save under a new name leaves the book tied
    // to its old one. From here on save() without an argument writes to this path; it is absolute,
    // so a later change of the working folder does not matter.
    d->path = QFileInfo(path).absoluteFilePath();
}

} // namespace common
