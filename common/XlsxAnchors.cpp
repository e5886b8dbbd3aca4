// What stands at addresses of a sheet besides its cells: conditional formats, data validations,
// the autofilter, hyperlinks, tables, comments (with their note shapes) and the pictures of the
// sheet's drawing. When rows or columns are inserted or deleted they move as the cells do.

#include "common/XlsxInternal.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace common::xlsx {

namespace {

// Returns a pointer into the name it was given, past the last colon, so "x:Row" gives "Row" and a
// name without a prefix comes back whole. Nothing is copied, so the result lives only as long as
// the node's own name.
const char *localName(const char *name)
{
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Compares without the namespace prefix, because drawings and note shapes may bind their
// namespaces to other prefixes. The code that looks for "xm:f" and "xm:sqref" compares the full
// name instead.
bool named(const pugi::xml_node &n, const char *local)
{
    return std::strcmp(localName(n.name()), local) == 0;
}

bool endsWith(const char *s, const char *tail)
{
    // The length test must come first: with a tail longer than the text, s + a - b would point
    // before the start of the string.
    std::size_t a = std::strlen(s), b = std::strlen(tail);
    return a >= b && std::strcmp(s + a - b, tail) == 0;
}

QString text(const pugi::xml_node &n)
{
    return QString::fromUtf8(n.child_value());
}

void setText(pugi::xml_node n, const QString &t)
{
    // pugi nodes are handles, so taking `n` by value still changes the document it belongs to.
    n.text().set(t.toUtf8().constData());
}

// Moves the areas of an attribute ("sqref", "ref"); false when none is left.
bool moveAreasOf(pugi::xml_attribute a, const RefEdit &edit)
{
    // A missing attribute counts as kept, so callers do not remove an element merely because it
    // carries no area.
    if (!a)
        return true;
    const QString before = QString::fromUtf8(a.value());
    const QString after = shiftAreaList(before, edit);
    // The attribute still holds its old areas at this point. Removing the element is left to the
    // caller, which knows its parent.
    if (after.isEmpty())
        return false;
    if (after != before)
        a.set_value(after.toUtf8().constData());
    return true;
}

// `owner` is the sheet the formula stands on and `changed` the sheet being edited. Both are
// needed, because a reference without a sheet prefix means the owner's own cells.
void moveFormulaText(pugi::xml_node n, const QString &owner, const QString &changed, const RefEdit &edit)
{
    const QString f = text(n);
    const QString g = shiftReferences(f, owner, changed, edit);
    if (g != f)
        setText(n, g);
}

// A cell position (0-based, as drawings and notes keep them) moved by the edit; a position in
// deleted cells goes to the first place after them.
int movePoint(int zeroBased, const RefEdit &edit)
{
    // Edits count from 1, so the position is raised by one here and each return takes the one off
    // again. With two rows inserted at 3, position 2 becomes row 3, then 5, and returns 4.
    const int v = zeroBased + 1;
    const bool insert = edit.kind == RefEdit::InsertRows || edit.kind == RefEdit::InsertColumns;
    const int max = edit.rows() ? MaxRows : MaxColumns;
    // Unlike a cell reference, a position pushed past the end of the sheet is held at the last row
    // or column, so an insert never loses a drawing's corner.
    if (insert)
        return (v >= edit.at ? qMin(v + edit.count, max) : v) - 1;
    const int last = edit.at + edit.count - 1;
    if (v > last)
        return v - edit.count - 1;
    // With rows 3 and 4 deleted, positions 2 and 3 both return 2, which is row 3, where the old
    // row 5 now stands. Position 5 (row 6) was handled above and returns 3.
    if (v >= edit.at)
        return edit.at - 1;
    return v - 1;
}

// Whether a span (0-based) across the edit's axis lies in its band.
bool spanInBand(int first0, int last0, const RefEdit &edit)
{
    // The band limits count from 1 and include both ends, hence the + 1. A span that only partly
    // overlaps the band is outside, and an edit without a band accepts every span.
    return !edit.banded() || (first0 + 1 >= edit.lo && last0 + 1 <= edit.hi);
}

std::string printPart(const pugi::xml_document &doc, bool declaration)
{
    // The flag decides whether the XML declaration is written. Note shape parts are printed
    // without one, the other parts with it.
    if (declaration)
        return printDocument(doc);
    std::string s;
    StringWriter w(s);
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return s;
}

// Whitespace-only text is kept so that a part printed again does not lose it. Loops over children
// may therefore meet text nodes, whose name is empty.
constexpr unsigned kPartParse = pugi::parse_default | pugi::parse_ws_pcdata;

// Every element under `n`, depth first.
void forEachElement(pugi::xml_node n, const std::function<void(pugi::xml_node)> &fn)
{
    // The callback runs before the element's own children are visited and while its siblings are
    // being walked. It may change text, but it must not remove the element it is given.
    for (pugi::xml_node c : n.children()) {
        if (c.type() != pugi::node_element)
            continue;
        fn(c);
        forEachElement(c, fn);
    }
}

// Writes the number of `name` children into the parent's "count"; false when there are none.
bool recount(pugi::xml_node parent, const char *name)
{
    int n = 0;
    for (pugi::xml_node c : parent.children(name)) {
        (void)c;
        ++n;
    }
    // The old attribute is dropped first, so a parent left without children has no stale count.
    // Otherwise the new one is put in front of the other attributes. On false the callers that
    // care remove the parent as well.
    parent.remove_attribute("count");
    if (n > 0)
        parent.prepend_attribute("count").set_value(n);
    return n > 0;
}

// The formulas of conditional formats and validations, on any sheet.
void moveSheetFormulas(SheetData &owner, const QString &changed, const RefEdit &edit)
{
    // This runs for every owner, not just the edited sheet, since a rule here may refer to cells
    // there. Absent elements yield null nodes, which pugi iterates as empty, so no checks are
    // needed.
    pugi::xml_node root = owner.root();
    for (pugi::xml_node cf : root.children("conditionalFormatting"))
        for (pugi::xml_node rule : cf.children("cfRule"))
            for (pugi::xml_node f : rule.children("formula"))
                moveFormulaText(f, owner.name, changed, edit);
    for (pugi::xml_node dv : root.child("dataValidations").children("dataValidation"))
        for (const char *name : {"formula1", "formula2"})
            if (pugi::xml_node f = dv.child(name))
                moveFormulaText(f, owner.name, changed, edit);
    // the extensions' own conditional formats and validations
    forEachElement(root.child("extLst"), [&](pugi::xml_node n) {
        if (std::strcmp(n.name(), "xm:f") == 0)
            moveFormulaText(n, owner.name, changed, edit);
    });
}

void moveSheetAreas(SheetData &s, const RefEdit &edit)
{
    pugi::xml_node root = s.root();
    for (pugi::xml_node cf = root.child("conditionalFormatting"); cf;) {
        // The next sibling is taken before the element can be removed, since a removed node no
        // longer leads anywhere. The other removal loops keep the same order.
        pugi::xml_node next = cf.next_sibling("conditionalFormatting");
        if (!moveAreasOf(cf.attribute("sqref"), edit))
            root.remove_child(cf);
        cf = next;
    }
    if (pugi::xml_node dvs = root.child("dataValidations")) {
        for (pugi::xml_node dv = dvs.child("dataValidation"); dv;) {
            pugi::xml_node next = dv.next_sibling("dataValidation");
            if (!moveAreasOf(dv.attribute("sqref"), edit))
                dvs.remove_child(dv);
            dv = next;
        }
        // An empty dataValidations element is not valid in a worksheet, so the container goes with
        // its last rule.
        if (!recount(dvs, "dataValidation"))
            root.remove_child(dvs);
    }
    if (pugi::xml_node af = root.child("autoFilter"); af && !moveAreasOf(af.attribute("ref"), edit))
        root.remove_child(af);
    if (pugi::xml_node hl = root.child("hyperlinks")) {
        for (pugi::xml_node h = hl.child("hyperlink"); h;) {
            pugi::xml_node next = h.next_sibling("hyperlink");
            if (!moveAreasOf(h.attribute("ref"), edit))
                hl.remove_child(h);
            h = next;
        }
        if (!hl.first_child())
            root.remove_child(hl);
    }
    forEachElement(root.child("extLst"), [&](pugi::xml_node n) {
        if (std::strcmp(n.name(), "xm:sqref") != 0)
            return;
        // Extensions keep their areas as element text, not in an attribute, so moveAreasOf cannot
        // be used here.
        const QString before = text(n);
        const QString after = shiftAreaList(before, edit);
        // an emptied list is left to the program that reads the extension
        if (!after.isEmpty() && after != before)
            setText(n, after);
    });
}

// A text put into a cell of the sheet (a new table column's header), keeping the cell's format.
void setCellText(BookData &book, SheetData &s, int row, int col, const QString &t)
{
    Row &r = s.ensureRow(row);
    // Cells of a row are kept sorted by column. The binary search relies on that, and inserting at
    // the position it finds preserves it.
    auto it = std::lower_bound(r.cells.begin(), r.cells.end(), col, [](const Cell &c, int v) { return c.col < v; });
    if (it == r.cells.end() || it->col != col) {
        Cell cell;
        cell.col = col;
        cell.style = 0;
        it = r.cells.insert(it, cell);
    }
    // Only the kind and the string index are set, so a cell that was already there keeps its
    // style. The text itself lives in the book's string table.
    it->kind = CellKind::String;
    it->idx = book.strings.add(t);
}

// A table whose columns change inside it gets or loses its column records, which must match
// its width; a new column's name stands in its header cell too.
void moveTableColumns(BookData &book, SheetData &s, pugi::xml_node table, const Range &before, const Range &after,
                      const RefEdit &edit)
{
    // Row edits change the height of a table but not its columns, so its records stay as they are.
    pugi::xml_node cols = table.child("tableColumns");
    if (!cols || edit.rows())
        return;
    const bool insert = edit.kind == RefEdit::InsertColumns;
    if (insert) {
        // The growth is measured from the two ranges and not taken from edit.count. An insert left
        // of the table moves both edges equally, giving 0, and one near the sheet's last column
        // may add fewer columns than were inserted.
        const int added = after.columnCount() - before.columnCount();
        if (added <= 0)
            return;
        // new columns stand at edit.at, which lies inside the table
        int maxId = 0;
        QStringList names;
        for (pugi::xml_node c : cols.children("tableColumn")) {
            maxId = qMax(maxId, c.attribute("id").as_int());
            names << QString::fromUtf8(c.attribute("name").value());
        }
        pugi::xml_node at = cols.first_child();
        for (int i = before.col1; i < edit.at && at; ++i)
            at = at.next_sibling("tableColumn");
        const bool header = table.attribute("headerRowCount").as_int(1) != 0;
        for (int k = 0; k < added; ++k) {
            pugi::xml_node c = at ? cols.insert_child_before("tableColumn", at) : cols.append_child("tableColumn");
            c.append_attribute("id").set_value(++maxId);
            QString name;
            // The search starts at the new id and goes up until no column has the name, ignoring
            // case. If the highest id is 3, the new id is 4 and the number 4 is tried first; if
            // that name is taken, 5 is tried while the id stays 4.
            for (int n = maxId;; ++n) {
                name = QStringLiteral("Столбец%1").arg(n);
                if (!names.contains(name, Qt::CaseInsensitive))
                    break;
            }
            // The name is recorded at once so that the next column added in this loop cannot
            // choose it too.
            names << name;
            c.append_attribute("name").set_value(name.toUtf8().constData());
            // The header cell has to hold the same text as the column record. The address uses the
            // table's row after the edit, and edit.at + k is the k-th new column.
            if (header)
                setCellText(book, s, after.row1, edit.at + k, name);
        }
    } else {
        // `col` counts in positions before the edit and advances for removed records too. For a
        // table in B:E with C:D deleted, the records met at 3 and 4 go and those at 2 and 5 stay.
        const int delLast = edit.at + edit.count - 1;
        int col = before.col1;
        for (pugi::xml_node c = cols.child("tableColumn"); c; ++col) {
            pugi::xml_node next = c.next_sibling("tableColumn");
            if (col >= edit.at && col <= delLast)
                cols.remove_child(c);
            c = next;
        }
    }
    recount(cols, "tableColumn");
}

void removeRelationship(SheetData &s, const char *rid)
{
    pugi::xml_node root = s.rels.document_element();
    if (pugi::xml_node r = root.find_child_by_attribute("Relationship", "Id", rid))
        root.remove_child(r);
}

void moveTables(BookData &book, SheetData &s, const RefEdit &edit)
{
    // Ids and part names are copied out first, because deleting a table removes its relationship
    // from the very list that is walked here.
    std::vector<std::pair<std::string, std::string>> tables;   // rel id, part
    for (pugi::xml_node r : s.rels.document_element().children("Relationship"))
        if (endsWith(r.attribute("Type").value(), "/table"))
            tables.emplace_back(r.attribute("Id").value(), resolveTarget(s.part, r.attribute("Target").value()));
    for (const auto &[rid, part] : tables) {
        auto it = book.parts.find(part);
        pugi::xml_document doc;
        if (it == book.parts.end() || !doc.load_buffer(it->second.data(), it->second.size(), kPartParse))
            continue;
        pugi::xml_node table = doc.document_element();
        Range before;
        try {
            before = Range(QString::fromUtf8(table.attribute("ref").value()));
        } catch (const WorkbookError &) {
            // A table whose area cannot be read is left untouched, and the remaining tables are
            // still handled.
            continue;
        }
        Range after = before;
        if (!shiftArea(after, edit)) {
            // the table is deleted with its cells
            pugi::xml_node parts = s.root().child("tableParts");
            for (pugi::xml_node tp = parts.child("tablePart"); tp;) {
                pugi::xml_node next = tp.next_sibling("tablePart");
                for (pugi::xml_attribute a : tp.attributes())
                    if (endsWith(a.name(), ":id") && rid == a.value())
                        parts.remove_child(tp);
                tp = next;
            }
            // The sheet's list of tables keeps a matching count, or disappears with its last
            // entry.
            if (!recount(parts, "tablePart"))
                s.root().remove_child(parts);
            // A deleted table is named in several places: the sheet's relationships, the part
            // itself, the part's own relationships and the content types. All must go together, or
            // the package would refer to a part that is not there.
            removeRelationship(s, rid.c_str());
            book.parts.erase(it);
            book.parts.erase(relsPartOf(part));
            removeContentOverride(book.contentTypes, part);
            continue;
        }
        // An unmoved table is not printed again, so its part keeps its exact bytes.
        if (after == before)
            continue;
        table.attribute("ref").set_value(after.address().toUtf8().constData());
        for (const char *child : {"autoFilter", "sortState"})
            if (pugi::xml_node n = table.child(child))
                moveAreasOf(n.attribute("ref"), edit);
        // A sort state may stand inside the autofilter as well as directly under the table, so
        // both places are tried.
        if (pugi::xml_node sort = table.child("autoFilter").child("sortState"))
            moveAreasOf(sort.attribute("ref"), edit);
        // The area before the edit is passed along because the column records still describe the
        // old width.
        moveTableColumns(book, s, table, before, after, edit);
        it->second = printPart(doc, true);
    }
}

void moveComments(BookData &book, SheetData &s, const RefEdit &edit)
{
    for (pugi::xml_node r : s.rels.document_element().children("Relationship")) {
        const char *type = r.attribute("Type").value();
        // A note is stored twice, as text in the comments part and as a shape in the VML part.
        // Both go through shiftArea for the same cell, which keeps them in step.
        const bool comments = endsWith(type, "/comments");
        const bool vml = endsWith(type, "/vmlDrawing");
        if (!comments && !vml)
            continue;
        const std::string part = resolveTarget(s.part, r.attribute("Target").value());
        auto it = book.parts.find(part);
        pugi::xml_document doc;
        if (it == book.parts.end() || !doc.load_buffer(it->second.data(), it->second.size(), kPartParse))
            continue;
        bool changed = false;
        if (comments) {
            pugi::xml_node list = doc.document_element().child("commentList");
            for (pugi::xml_node c = list.child("comment"); c;) {
                pugi::xml_node next = c.next_sibling("comment");
                // The exception is caught for each comment, so one unreadable address leaves that
                // comment as it is and does not stop the others.
                try {
                    Range cell(QString::fromUtf8(c.attribute("ref").value()));
                    Range moved = cell;
                    if (!shiftArea(moved, edit)) {
                        list.remove_child(c);
                        changed = true;
                    } else if (moved != cell) {
                        c.attribute("ref").set_value(moved.address().toUtf8().constData());
                        changed = true;
                    }
                } catch (const WorkbookError &) {
                }
                c = next;
            }
        } else {
            // the note shapes: <x:ClientData ObjectType="Note"> with <x:Row> and <x:Column>
            std::vector<pugi::xml_node> gone;
            // Shapes to delete are only collected in this loop, so the nodes in the query result
            // stay valid until all of them have been visited.
            for (pugi::xpath_node xn : doc.select_nodes("//*[@ObjectType='Note']")) {
                pugi::xml_node data = xn.node();
                pugi::xml_node rowN, colN, anchorN;
                for (pugi::xml_node c : data.children()) {
                    if (named(c, "Row"))
                        rowN = c;
                    else if (named(c, "Column"))
                        colN = c;
                    else if (named(c, "Anchor"))
                        anchorN = c;
                }
                if (!rowN || !colN)
                    continue;
                const int row = rowN.text().as_int(), col = colN.text().as_int();
                // The shape counts rows and columns from 0 and Range from 1. The bounds keep a
                // damaged value inside the sheet.
                Range cell = Range::cell(qBound(1, row + 1, MaxRows), qBound(1, col + 1, MaxColumns));
                Range moved = cell;
                if (!shiftArea(moved, edit)) {
                    gone.push_back(data.parent());
                    continue;
                }
                if (moved == cell)
                    continue;
                const int dr = moved.row1 - cell.row1, dc = moved.col1 - cell.col1;
                rowN.text().set(moved.row1 - 1);
                colN.text().set(moved.col1 - 1);
                if (anchorN) {
                    // The anchor is eight numbers: column, offset, row and offset for the upper
                    // left corner, then the same for the lower right. Indexes 0 and 4 are columns,
                    // 2 and 6 rows. When the cell moves down by 2, rows 2 and 6 become 4 and 8, so
                    // the box keeps its size.
                    QStringList a = text(anchorN).split(u',');
                    if (a.size() == 8) {
                        for (int i : {0, 4})
                            a[i] = QString::number(qMax(0, a[i].trimmed().toInt() + dc));
                        for (int i : {2, 6})
                            a[i] = QString::number(qMax(0, a[i].trimmed().toInt() + dr));
                        setText(anchorN, a.join(QStringLiteral(", ")));
                    }
                }
                changed = true;
            }
            for (pugi::xml_node g : gone)
                g.parent().remove_child(g);
            changed = changed || !gone.empty();
        }
        if (changed)
            it->second = printPart(doc, comments);
    }
}

void moveDrawing(BookData &book, SheetData &s, const RefEdit &edit)
{
    if (s.drawingPart.empty())
        return;
    auto it = book.parts.find(s.drawingPart);
    pugi::xml_document doc;
    if (it == book.parts.end() || !doc.load_buffer(it->second.data(), it->second.size(), kPartParse))
        return;
    const bool rows = edit.rows();
    bool changed = false;
    for (pugi::xml_node anchor : doc.document_element().children()) {
        pugi::xml_node from, to;
        for (pugi::xml_node c : anchor.children()) {
            if (named(c, "from"))
                from = c;
            else if (named(c, "to"))
                to = c;
        }
        // Without a "from" corner there is no cell position to move.
        if (!from)
            continue;   // an absolute anchor stays where it is
        auto child = [](pugi::xml_node n, const char *local) {
            for (pugi::xml_node c : n.children())
                if (named(c, local))
                    return c;
            return pugi::xml_node();
        };
        // the band is the span across the edit the picture covers
        const char *across = rows ? "col" : "row";
        const int a1 = child(from, across).text().as_int();
        // A picture anchored by one corner has no "to", so it counts as covering a single row or
        // column across the edit.
        const int a2 = to ? child(to, across).text().as_int() : a1;
        if (!spanInBand(a1, a2, edit))
            continue;
        // The corners move separately, so a picture across the edit is stretched or shrunk. With
        // two rows inserted at 5, a picture from position 2 to 8 then runs from 2 to 10.
        for (pugi::xml_node end : {from, to}) {
            if (!end)
                continue;
            pugi::xml_node pos = child(end, rows ? "row" : "col");
            pugi::xml_node off = child(end, rows ? "rowOff" : "colOff");
            const int before = pos.text().as_int();
            const int after = movePoint(before, edit);
            if (after == before)
                continue;
            pos.text().set(after);
            const bool deleted = edit.kind != RefEdit::InsertRows && edit.kind != RefEdit::InsertColumns
                && before + 1 >= edit.at && before + 1 < edit.at + edit.count;
            if (deleted && off)
                off.text().set(0);
            changed = true;
        }
    }
    if (changed)
        it->second = printPart(doc, true);
}

} // namespace

void moveSheetObjects(BookData &book, SheetData &owner, const SheetData &changed, const RefEdit &edit)
{
    moveSheetFormulas(owner, changed.name, edit);
    // Sheets are told apart by address, so the caller must pass the same object twice for the
    // edited sheet. Any other sheet only has its formulas adjusted.
    if (&owner != &changed)
        return;
    moveSheetAreas(owner, edit);
    moveDrawing(book, owner, edit);
    // Tables and comments are found through the sheet's relationships, while the drawing's part
    // name is already held in the sheet.
    if (owner.hasRels) {
        moveTables(book, owner, edit);
        moveComments(book, owner, edit);
    }
}

} // namespace common::xlsx
