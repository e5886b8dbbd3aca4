/*
 * Turns the XML of one worksheet into the rows, columns, merges and formulas of SheetData, and
 * writes them back as a worksheet part. loadSheet takes cells, columns and merges out of the XML
 * tree into plain fields; what has no field of its own stays in the tree and is printed back by
 * saveSheet. Texts live in the book's string table and cells hold indexes into it, so styles and
 * strings have to be loaded before the sheets. On saving, pictures come first, because a new
 * drawing changes the sheet's tree and its relationships, which are printed afterwards.
 */
#include "common/DayCount.h"
#include "common/XlsxInternal.h"

#include <QDateTime>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace common::xlsx {

namespace {

// "AB12" -> (12, 28); false when it is not a cell reference.
bool parseCellRef(const char *s, int &row, int &col)
{
    // Column letters are digits 1 to 26 in base 26, not 0 to 25: "AB" gives 1, then 1 * 26 + 2 =
    // 28. Small letters and "$" are not taken, so they fail the end check below.
    col = 0;
    while (*s >= 'A' && *s <= 'Z') {
        col = col * 26 + (*s - 'A' + 1);
        ++s;
    }
    row = 0;
    while (*s >= '0' && *s <= '9') {
        row = row * 10 + (*s - '0');
        ++s;
        // Checked inside the loop, so that a long run of digits is refused before it can overflow
        // the int.
        if (row > MaxRows)
            return false;
    }
    // The whole text has to be used up, and a missing letter or digit part leaves 0 and fails. On
    // false, row and col may already have been changed.
    return *s == 0 && col >= 1 && col <= MaxColumns && row >= 1;
}

// The text of an inline string: a direct <t> if there is one, otherwise the texts of the <r> runs
// joined without their formatting. An absent <is> gives an empty text, since pugixml answers a
// null node with null children.
QString inlineText(const pugi::xml_node &is)
{
    if (pugi::xml_node t = is.child("t"))
        return decodeEscapes(nodeText(t));
    QString text;
    for (pugi::xml_node r : is.children("r"))
        text += decodeEscapes(nodeText(r.child("t")));
    return text;
}

// The formula text of a shared group and the cell it was written for; the other cells of the group
// get it moved by their distance from that cell.
struct SharedFormula
{
    int row, col;
    QString text;
};

// The opening tag alone; writeDrawing adds the closing one. It declares the xdr, a and r prefixes
// that the picture markup there uses.
const char kDrawingHead[] =
    "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";

} // namespace

// Fills an empty SheetData. The styles and strings of the book must be in place, because cell
// formats and string indexes are checked against them, and so must s.part, s.rels and s.hasRels,
// from which the drawing is found. A throw leaves the sheet half filled.
void loadSheet(BookData &book, SheetData &s, const std::string &xml)
{
    // a text of blanks alone (<t xml:space="preserve"> </t>) is kept
    if (!s.doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single))
        throw std::runtime_error("worksheet xml");
    pugi::xml_node root = s.doc.document_element();
    if (std::strcmp(root.name(), "worksheet") != 0)
        throw std::runtime_error("worksheet root");

    if (pugi::xml_node fp = root.child("sheetFormatPr")) {
        s.defaultRowHeight = numberAttribute(fp.attribute("defaultRowHeight"), 15);
        if (pugi::xml_attribute w = fp.attribute("defaultColWidth"))
            s.defaultColWidth = parseNumber(w.value());
    }
    // Each <col> stands for a span of columns and is spread to one map entry per column: min 3,
    // max 5 gives entries 3, 4 and 5. writeCols joins equal neighbours again.
    for (pugi::xml_node c : root.child("cols").children("col")) {
        int first = c.attribute("min").as_int(), last = c.attribute("max").as_int();
        // A missing min or max reads as 0 and is dropped here too.
        if (first < 1 || last < first)
            continue;
        // Keeps a span that runs past the sheet's edge from filling the map with columns that do
        // not exist.
        last = qMin(last, MaxColumns);
        ColInfo info;
        if (pugi::xml_attribute w = c.attribute("width"))
            info.width = parseNumber(w.value());
        if (pugi::xml_attribute st = c.attribute("style"))
            info.style = st.as_int();
        info.hidden = c.attribute("hidden").as_bool();
        info.customWidth = c.attribute("customWidth").as_bool();
        info.bestFit = c.attribute("bestFit").as_bool();
        info.outline = quint8(c.attribute("outlineLevel").as_uint());
        info.collapsed = c.attribute("collapsed").as_bool();
        for (int col = first; col <= last; ++col)
            s.cols[col] = info;
    }
    for (pugi::xml_node m : root.child("mergeCells").children("mergeCell")) {
        try {
            Range r(QString::fromUtf8(m.attribute("ref").value()));
            // A merge of a single cell merges nothing and is not kept.
            if (r.rowCount() > 1 || r.columnCount() > 1)
                s.merges.push_back(r);
        } catch (const WorkbookError &) {
            // a broken merge is dropped, as the spreadsheet does
        }
    }

    // Shared formulas by their group number si, for the whole sheet. The cell carrying the text
    // has to come before the cells that refer to it.
    std::map<int, SharedFormula> shared;
    int rowNo = 0;
    const quint32 styleCount = quint32(book.styles.count());
    for (pugi::xml_node rn : root.child("sheetData").children("row")) {
        // A row without a number follows the one before it. Numbers must rise strictly; a
        // repeated, falling or zero number ends the load, unlike cells within a row, which are
        // sorted below.
        int r = rn.attribute("r").as_int(rowNo + 1);
        if (r <= rowNo || r > MaxRows)
            throw std::runtime_error("row order");
        rowNo = r;
        Row &row = s.ensureRow(r);
        if (pugi::xml_attribute ht = rn.attribute("ht"))
            row.height = parseNumber(ht.value());
        row.customHeight = rn.attribute("customHeight").as_bool();
        row.hidden = rn.attribute("hidden").as_bool();
        row.outline = quint8(rn.attribute("outlineLevel").as_uint());
        row.collapsed = rn.attribute("collapsed").as_bool();
        // The row's format number counts only together with customFormat; otherwise style stays
        // -1, no row format.
        if (rn.attribute("customFormat").as_bool())
            row.style = rn.attribute("s").as_int();
        int colNo = 0;
        bool sorted = true;
        for (pugi::xml_node cn : rn.children("c")) {
            // A cell without a reference stands right after the previous one. A reference that is
            // present must name the row it is in.
            int cr = r, cc = colNo + 1;
            if (pugi::xml_attribute ref = cn.attribute("r")) {
                if (!parseCellRef(ref.value(), cr, cc) || cr != r)
                    throw std::runtime_error("cell reference");
            }
            // Equal columns count as unsorted too, so that the clean-up after the loop also
            // removes duplicates.
            if (cc <= colNo)
                sorted = false;
            colNo = cc;
            Cell cell;
            cell.col = cc;
            cell.style = cn.attribute("s").as_uint();
            // An index beyond the loaded formats falls back to format 0, so later lookups by cell
            // style stay in range.
            if (cell.style >= styleCount)
                cell.style = 0;
            cell.kind = CellKind::Blank;
            cell.num = 0;
            const char *t = cn.attribute("t").value();
            pugi::xml_node v = cn.child("v");
            pugi::xml_node f = cn.child("f");
            if (f) {
                QString text = QString::fromUtf8(f.child_value());
                if (std::strcmp(f.attribute("t").value(), "shared") == 0) {
                    int si = f.attribute("si").as_int();
                    // The cell with the text starts the group, or replaces its text if the group
                    // is known. A cell without text takes it moved by its offset: "A2*2" written
                    // for C2 becomes "A5*2" in C5, 3 rows down and 0 columns across.
                    if (!text.isEmpty()) {
                        shared[si] = {r, cc, text};
                    } else {
                        auto it = shared.find(si);
                        text = it == shared.end() ? QString()
                                                  : translateReferences(it->second.text, r - it->second.row,
                                                                        cc - it->second.col);
                    }
                }
                // With no text, as when the shared group is unknown, the cell is not a formula and
                // takes its stored value below. For a real formula the stored result is not read.
                if (!text.isEmpty()) {
                    cell.kind = CellKind::Formula;
                    cell.idx = quint32(s.formulas.size());
                    s.formulas.push_back(text);
                    if (std::strcmp(f.attribute("t").value(), "array") == 0) {
                        int rows = 1, cols = 1;
                        try {
                            Range a(QString::fromUtf8(f.attribute("ref").value()));
                            rows = a.rowCount();
                            cols = a.columnCount();
                        } catch (const WorkbookError &) {
                            // an array without its extent covers its own cell
                        }
                        // Keyed by the formula's index, not by the cell, so the extent is found
                        // from the cell's idx when saving.
                        s.arrays[cell.idx] = {rows, cols};
                    }
                }
            }
            if (cell.kind != CellKind::Formula) {
                // A string cell without <v> stays blank. An index past the table means a damaged
                // file and ends the load, as text(i) does no check of its own.
                if (std::strcmp(t, "s") == 0) {
                    if (v) {
                        unsigned long i = std::strtoul(v.child_value(), nullptr, 10);
                        if (i >= book.strings.size())
                            throw std::runtime_error("string index");
                        cell.kind = CellKind::String;
                        cell.idx = quint32(i);
                    }
                } else if (std::strcmp(t, "inlineStr") == 0) {
                    // Inline texts go into the shared table, so the cell is written back as a
                    // shared string.
                    QString text = inlineText(cn.child("is"));
                    if (!text.isEmpty()) {
                        cell.kind = CellKind::String;
                        cell.idx = book.strings.add(text);
                    }
                } else if (std::strcmp(t, "str") == 0) {
                    // "str" is the type of a formula's text result; here no formula was kept, so
                    // the text becomes an ordinary string.
                    QString text = decodeEscapes(nodeText(v));
                    if (!text.isEmpty()) {
                        cell.kind = CellKind::String;
                        cell.idx = book.strings.add(text);
                    }
                } else if (std::strcmp(t, "b") == 0) {
                    if (v) {
                        cell.kind = CellKind::Bool;
                        cell.num = std::atoi(v.child_value()) != 0 ? 1 : 0;
                    }
                } else if (std::strcmp(t, "e") == 0) {
                    cell.kind = CellKind::Error;
                    // The error's text, such as "#N/A", is kept in the string table as well,
                    // because idx is the only place a cell has for it.
                    cell.idx = book.strings.add(nodeText(v));
                } else if (std::strcmp(t, "d") == 0) {
                    // An ISO date becomes a plain number, a day count, and is saved as a number. A
                    // date that cannot be read leaves the cell blank.
                    QDateTime dt = QDateTime::fromString(nodeText(v), Qt::ISODate);
                    if (dt.isValid()) {
                        cell.kind = CellKind::Number;
                        cell.num = toDayCount(dt);
                    }
                } else if (v && *v.child_value()) {
                    cell.kind = CellKind::Number;
                    cell.num = parseNumber(v.child_value());
                }
            }
            // A blank cell is worth keeping only for its format. Dropped cells still moved colNo
            // on, so a following cell without a reference lands in the right column.
            if (cell.kind == CellKind::Blank && cell.style == 0)
                continue;
            row.cells.push_back(cell);
        }
        // Row::cells has to be sorted by column, and writeDimension relies on it. The stable sort
        // keeps file order among equal columns and unique keeps the first, so of two kept cells
        // for B3 the earlier one stays.
        if (!sorted) {
            std::stable_sort(row.cells.begin(), row.cells.end(),
                             [](const Cell &a, const Cell &b) { return a.col < b.col; });
            row.cells.erase(std::unique(row.cells.begin(), row.cells.end(),
                                        [](const Cell &a, const Cell &b) { return a.col == b.col; }),
                            row.cells.end());
        }
    }
    // rows without anything of their own at the end need not be kept
    while (!s.rows.empty() && s.rows.back().isDefault())
        s.rows.pop_back();

    if (pugi::xml_node dr = root.child("drawing")) {
        std::string rid;
        // The prefix of the id attribute is the file's own choice, so it is matched by its ending
        // ":id" rather than as "r:id".
        for (pugi::xml_attribute a : dr.attributes())
            if (std::strlen(a.name()) >= 3 && std::strcmp(a.name() + std::strlen(a.name()) - 3, ":id") == 0)
                rid = a.value();
        // When the relationship is not found, drawingPart stays empty and the first added picture
        // starts a new drawing.
        if (s.hasRels)
            if (pugi::xml_node rel = s.rels.document_element().find_child_by_attribute("Relationship", "Id", rid.c_str()))
                s.drawingPart = resolveTarget(s.part, rel.attribute("Target").value());
    }
    // These now live in the fields and are written from there; left in the tree they would be a
    // second, outdated copy. The inner loop also removes repeated elements.
    for (const char *name : {"dimension", "cols", "sheetData", "mergeCells"})
        while (pugi::xml_node n = root.child(name))
            root.remove_child(n);
}

namespace {

void writeCols(const SheetData &s, std::string &out)
{
    // The schema wants at least one <col> inside <cols>, so an empty element is not written.
    if (s.cols.empty())
        return;
    out += "<cols>";
    auto it = s.cols.begin();
    while (it != s.cols.end()) {
        int first = it->first, last = first;
        const ColInfo info = it->second;
        auto next = std::next(it);
        // Extends the span while the next column adjoins it and has equal settings. Columns 2, 3,
        // 4 and 6 alike give min 2 max 4, then min 6 max 6, as the gap at 5 ends the first span.
        while (next != s.cols.end() && next->first == last + 1 && next->second == info) {
            last = next->first;
            ++next;
        }
        out += "<col min=\"";
        appendInt(out, first);
        out += "\" max=\"";
        appendInt(out, last);
        out += "\" width=\"";
        // The width is written even when the column has none of its own, taken from the sheet's
        // default and then from the standard one.
        double w = info.width >= 0 ? info.width : (s.defaultColWidth >= 0 ? s.defaultColWidth : kDefaultFileWidth);
        appendNumber(out, w);
        out += '"';
        if (info.style >= 0) {
            out += " style=\"";
            appendInt(out, info.style);
            out += '"';
        }
        if (info.hidden)
            out += " hidden=\"1\"";
        if (info.bestFit)
            out += " bestFit=\"1\"";
        if (info.customWidth)
            out += " customWidth=\"1\"";
        if (info.outline) {
            out += " outlineLevel=\"";
            appendInt(out, info.outline);
            out += '"';
        }
        if (info.collapsed)
            out += " collapsed=\"1\"";
        out += "/>";
        it = next;
    }
    out += "</cols>";
}

// Strings::beginSave has to run before the first sheet and Strings::save after the last, because
// savedIndex gives out the new numbers as the cells are met here.
void writeSheetData(BookData &book, SheetData &s, std::string &out)
{
    out += "<sheetData>";
    for (std::size_t ri = 0; ri < s.rows.size(); ++ri) {
        const Row &row = s.rows[ri];
        // Skipping is possible because each written row carries its own number.
        if (row.isDefault())
            continue;
        const int r = int(ri + 1);
        out += "<row r=\"";
        appendInt(out, r);
        out += '"';
        if (row.style >= 0) {
            out += " s=\"";
            appendInt(out, row.style);
            out += "\" customFormat=\"1\"";
        }
        // customHeight goes out only along with a height, which it describes.
        if (row.height >= 0) {
            out += " ht=\"";
            appendNumber(out, row.height);
            out += '"';
            if (row.customHeight)
                out += " customHeight=\"1\"";
        }
        if (row.hidden)
            out += " hidden=\"1\"";
        if (row.outline) {
            out += " outlineLevel=\"";
            appendInt(out, row.outline);
            out += '"';
        }
        if (row.collapsed)
            out += " collapsed=\"1\"";
        if (row.cells.empty()) {
            out += "/>";
            continue;
        }
        out += '>';
        for (const Cell &c : row.cells) {
            out += "<c r=\"";
            appendCellRef(out, r, c.col);
            out += '"';
            if (c.style) {
                out += " s=\"";
                appendInt(out, c.style);
                out += '"';
            }
            switch (c.kind) {
            case CellKind::Blank: out += "/>"; break;
            case CellKind::Number:
                out += "><v>";
                appendNumber(out, c.num);
                out += "</v></c>";
                break;
            case CellKind::String:
                out += " t=\"s\"><v>";
                appendInt(out, book.strings.savedIndex(c.idx));
                out += "</v></c>";
                break;
            case CellKind::Bool:
                out += c.num != 0 ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
                break;
            case CellKind::Error:
                out += " t=\"e\"><v>";
                // An error is written as its own text, so it takes no number in the saved string
                // table.
                appendEscaped(out, book.strings.text(c.idx));
                out += "</v></c>";
                break;
            case CellKind::Formula:
                if (auto a = s.arrays.find(c.idx); a != s.arrays.end()) {
                    out += "><f t=\"array\" ref=\"";
                    appendCellRef(out, r, c.col);
                    // An array of 3 rows and 2 columns at B2 gives ref "B2:C4": row 2 + 3 - 1 = 4,
                    // column 2 + 2 - 1 = 3. The limits keep an array near the edge inside the
                    // sheet, and a 1 by 1 array names one cell.
                    if (a->second.first > 1 || a->second.second > 1) {
                        out += ':';
                        appendCellRef(out, qMin(r + a->second.first - 1, MaxRows),
                                      qMin(c.col + a->second.second - 1, MaxColumns));
                    }
                    out += "\">";
                } else {
                    out += "><f>";
                }
                appendEscaped(out, s.formulas[c.idx]);
                // No <v> follows the formula: its result is left for the spreadsheet to calculate.
                out += "</f></c>";
                break;
            }
        }
        out += "</row>";
    }
    out += "</sheetData>";
}

void writeDimension(const SheetData &s, std::string &out)
{
    // r1 = 0 means no cells found yet, and c1 starts beyond the last column so that the first cell
    // lowers it. Cells at B2 and D5 give "B2:D5"; rows with only a height or format do not count.
    int r1 = 0, r2 = 0, c1 = MaxColumns + 1, c2 = 0;
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        const auto &cells = s.rows[i].cells;
        if (cells.empty())
            continue;
        if (!r1)
            r1 = int(i + 1);
        r2 = int(i + 1);
        c1 = qMin(c1, cells.front().col);
        c2 = qMax(c2, cells.back().col);
    }
    out += "<dimension ref=\"";
    if (!r1) {
        out += "A1";
    } else {
        appendCellRef(out, r1, c1);
        if (r1 != r2 || c1 != c2) {
            out += ':';
            appendCellRef(out, r2, c2);
        }
    }
    out += "\"/>";
}

void writeMerges(const SheetData &s, std::string &out)
{
    // As with columns, an empty <mergeCells> is not valid.
    if (s.merges.empty())
        return;
    out += "<mergeCells count=\"";
    appendInt(out, static_cast<long long>(s.merges.size()));
    out += "\">";
    for (const Range &m : s.merges) {
        out += "<mergeCell ref=\"";
        appendCellRef(out, m.row1, m.col1);
        out += ':';
        appendCellRef(out, m.row2, m.col2);
        out += "\"/>";
    }
    out += "</mergeCells>";
}

// The first free name prefix1.ext, prefix2.ext and so on. Both maps are searched: `parts` holds
// what was read, `out` what this save has already written, for this sheet or an earlier one.
std::string unusedPart(const BookData &book, const std::map<std::string, std::string> &out,
                       const std::string &prefix, const std::string &ext)
{
    for (int n = 1;; ++n) {
        std::string p = prefix + std::to_string(n) + "." + ext;
        if (!book.parts.count(p) && !out.count(p))
            return p;
    }
}

// The drawing of the sheet with the pictures added through the layer.
void writeDrawing(BookData &book, SheetData &s, std::map<std::string, std::string> &out)
{
    // Without added pictures a drawing read with the sheet is left untouched, and no new one is
    // made.
    if (s.pictures.empty())
        return;
    pugi::xml_document drawing, rels;
    bool fresh = s.drawingPart.empty();
    if (fresh) {
        // Remembered in the sheet, so that the next save goes through the branch for an existing
        // drawing and does not add a second relationship and <drawing>.
        s.drawingPart = unusedPart(book, out, "xl/drawings/drawing", "xml");
        std::string head = kDrawingHead;
        head += "</xdr:wsDr>";
        drawing.load_string(head.c_str());
        // addRelationship needs a root element to add to. The flag makes saveSheet write the
        // relationships.
        if (!s.hasRels) {
            s.rels.append_child("Relationships").append_attribute("xmlns").set_value(ns::pkgRel);
            s.hasRels = true;
        }
        // Relative to the sheet's folder: from xl/worksheets, "../drawings/drawing1.xml" leads to
        // xl/drawings/drawing1.xml.
        std::string target = "../drawings/" + s.drawingPart.substr(s.drawingPart.rfind('/') + 1);
        std::string rid = addRelationship(s.rels, ns::relDrawing, target);
        pugi::xml_node root = s.root();
        // The r:id attribute set below needs its prefix declared on the root.
        if (!root.attribute("xmlns:r"))
            root.append_attribute("xmlns:r").set_value(ns::rel);
        pugi::xml_node dr = s.child("drawing");
        // An element left from the file may carry an id that led nowhere; it must not stand beside
        // the new one.
        dr.remove_attributes();
        dr.append_attribute("r:id").set_value(rid.c_str());
        addContentOverride(book.contentTypes, s.drawingPart, ns::ctDrawing);
        // later saves start from the drawing as it is now: empty of our pictures
        book.parts[s.drawingPart] = printDocument(drawing);
    } else {
        // The stored part is read but not changed: s.pictures keeps its entries and adds all of
        // them at each save, so storing the result here would double them next time.
        auto it = book.parts.find(s.drawingPart);
        if (it == book.parts.end() || !drawing.load_buffer(it->second.data(), it->second.size()))
            throw std::runtime_error("drawing");
        auto rit = book.parts.find(relsPartOf(s.drawingPart));
        if (rit != book.parts.end())
            rels.load_buffer(rit->second.data(), rit->second.size());
    }
    // A new drawing, or one without usable relationships, starts with an empty list.
    if (!rels.document_element())
        rels.append_child("Relationships").append_attribute("xmlns").set_value(ns::pkgRel);

    std::string body;
    int id = 1000;
    for (Picture &p : s.pictures) {
        std::string media = unusedPart(book, out, "xl/media/image", p.ext);
        // Put into `out` at once, so that unusedPart gives the next picture another name. The data
        // is copied, as later saves need it again.
        out[media] = p.data;
        addContentDefault(book.contentTypes, p.ext.c_str(), p.ext == "png" ? "image/png" : "image/jpeg");
        std::string rid = addRelationship(rels, ns::relImage, "../media/" + media.substr(media.rfind('/') + 1));
        // Points to the drawing's unit, 12700 to a point, rounded to the nearest: 72 points give
        // 914400.
        long long cx = (long long)(p.width * 12700 + 0.5), cy = (long long)(p.height * 12700 + 0.5);
        ++id;
        body += "<xdr:oneCellAnchor><xdr:from><xdr:col>";
        // Anchors count rows and columns from 0, Picture from 1.
        appendInt(body, p.col - 1);
        body += "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>";
        appendInt(body, p.row - 1);
        body += "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"";
        appendInt(body, cx);
        body += "\" cy=\"";
        appendInt(body, cy);
        body += "\"/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"";
        appendInt(body, id);
        body += "\" name=\"Picture ";
        appendInt(body, id);
        body += "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
                "<xdr:blipFill><a:blip r:embed=\"";
        body += rid;
        body += "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                "<a:ext cx=\"";
        appendInt(body, cx);
        body += "\" cy=\"";
        appendInt(body, cy);
        body += "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>"
                "<xdr:clientData/></xdr:oneCellAnchor>";
    }
    std::string xml = printDocument(drawing);
    // The last closing tag is the root's, so the pictures go in after whatever the drawing already
    // holds.
    auto close = xml.rfind("</");
    if (close == std::string::npos) {
        // an empty root printed as <xdr:wsDr .../>
        auto selfClose = xml.rfind("/>");
        xml = xml.substr(0, selfClose) + ">" + body + "</xdr:wsDr>";
    } else {
        xml.insert(close, body);
    }
    out[s.drawingPart] = std::move(xml);
    out[relsPartOf(s.drawingPart)] = printDocument(rels);
}

} // namespace

void saveSheet(BookData &book, SheetData &s, std::map<std::string, std::string> &out)
{
    // Must come before the tree is used: it can add the <drawing> element, the xmlns:r attribute
    // and a relationship, all of which are printed below.
    writeDrawing(book, s, out);
    pugi::xml_node root = s.root();
    std::string x;
    x.reserve(1 << 16);
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet";
    for (pugi::xml_attribute a : root.attributes()) {
        x += ' ';
        x += a.name();
        x += "=\"";
        appendEscaped(x, std::string_view(a.value()));
        x += '"';
    }
    x += '>';
    auto known = [](const char *name) {
        for (const char *k : kWorksheetOrder)
            if (std::strcmp(k, name) == 0)
                return true;
        return false;
    };
    // The schema fixes the order of the children, so the list drives the output and not the tree.
    // The four parts held in fields are generated at their places; the others are printed from the
    // tree.
    for (const char *name : kWorksheetOrder) {
        if (std::strcmp(name, "dimension") == 0) {
            writeDimension(s, x);
        } else if (std::strcmp(name, "cols") == 0) {
            writeCols(s, x);
        } else if (std::strcmp(name, "sheetData") == 0) {
            writeSheetData(book, s, x);
        } else if (std::strcmp(name, "mergeCells") == 0) {
            writeMerges(s, x);
        } else {
            // Elements the list does not name would otherwise be lost; they go out just before
            // extLst.
            if (std::strcmp(name, "extLst") == 0)
                for (pugi::xml_node c : root.children())
                    if (c.type() == pugi::node_element && !known(c.name()))
                        x += printNode(c);
            for (pugi::xml_node c : root.children(name))
                x += printNode(c);
        }
    }
    x += "</worksheet>";
    out[s.part] = std::move(x);
    // Printed last, so that a drawing relationship added above is in it.
    if (s.hasRels)
        out[relsPartOf(s.part)] = printDocument(s.rels);
}

} // namespace common::xlsx
