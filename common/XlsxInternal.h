#pragma once

// Inner parts of the workbook layer (common/Workbook.h): not for use outside it.

#include "common/Workbook.h"
#include "common/XlsxFormula.h"

#include <QHash>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace common::xlsx {

// ---------- XML output ----------

// Appends pugixml output to a string.
struct StringWriter : pugi::xml_writer
{
    std::string &out;
    explicit StringWriter(std::string &o) : out(o) {}
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), size); }
};

std::string printNode(const pugi::xml_node &node);
std::string printDocument(const pugi::xml_document &doc);   // with the XML declaration
// Escapes a text for element content or an attribute value; characters XML cannot carry are
// written as the spreadsheet's _xHHHH_ escapes.
void appendEscaped(std::string &out, const QString &text);
void appendEscaped(std::string &out, std::string_view utf8);
// A cell's text: as appendEscaped, and a literal "_xHHHH_" in it written so that it reads back
// as it stands.
void appendText(std::string &out, const QString &text);
QString decodeEscapes(const QString &text);   // the reverse of the _xHHHH_ escapes
void appendNumber(std::string &out, double v);
// Numbers of the file ("20.25") read and written alike whatever the C library's locale: the
// C library's own conversions (strtod, and pugixml's as_double and set_value) take a decimal
// comma under a Russian desktop's locale.
double parseNumber(const char *text);   // 0 when the text is no number
double numberAttribute(const pugi::xml_attribute &a, double fallback);   // fallback when absent
void setNumberAttribute(pugi::xml_attribute a, double v);
void appendInt(std::string &out, long long v);
void appendCellRef(std::string &out, int row, int col);
QString nodeText(const pugi::xml_node &n);   // child_value as QString

// ---------- shared strings ----------

class Strings
{
public:
    void load(std::string_view xml);   // throws std::runtime_error
    quint32 add(const QString &text);  // plain text, interned
    quint32 addRich(const QString &text, std::string innerXml);   // formatted runs as read
    const QString &text(quint32 i) const { return m_entries[i].text; }
    std::size_t size() const { return m_entries.size(); }

    // Saving numbers the strings in the order the sheets first use them and drops the unused.
    void beginSave();
    quint32 savedIndex(quint32 i);
    std::string save() const;
    std::size_t savedCount() const { return m_order.size(); }

private:
    struct Entry
    {
        QString text;
        std::string rich;   // inner XML of <si> for formatted text, empty for plain
    };
    std::vector<Entry> m_entries;
    QHash<QString, quint32> m_index;
    std::vector<qint32> m_remap;
    std::vector<quint32> m_order;
};

// ---------- cell formats ----------

// A change of cell formats; unset members stay as they are.
struct StyleEdit
{
    std::optional<bool> bold, italic;
    std::optional<double> size;
    std::optional<QString> fontRgb;   // "FFRRGGBB"
    std::optional<QString> fillRgb;   // "FFRRGGBB", empty for no fill
    std::optional<QString> border;    // edge style name, empty for none
    std::optional<QString> hAlign, vAlign;
    std::optional<bool> wrap;
    std::optional<QString> numFmt;
    std::optional<bool> quotePrefix;
};

class Styles
{
public:
    void load(std::string_view xml);   // throws std::runtime_error
    void initDefault();
    std::string save() const;

    quint32 apply(quint32 xf, const StyleEdit &edit);
    std::size_t count() const { return m_xfs.size(); }

    struct XfInfo
    {
        int numFmtId = 0;
        double fontSize = 11;
        bool bold = false;
        bool wrap = false;
        bool quotePrefix = false;
    };
    const XfInfo &info(quint32 xf);
    QString numFmtCode(int id) const;

private:
    int internFont(const std::string &s);
    int internFill(const std::string &s);
    int internBorder(const std::string &s);
    quint32 internXf(const std::string &s);
    int numFmtId(const QString &code);

    std::string m_rootAttrs;
    std::vector<std::string> m_fonts, m_fills, m_borders, m_xfs;
    std::unordered_map<std::string, int> m_fontIx, m_fillIx, m_borderIx, m_xfIx;
    std::map<int, QString> m_numFmts;
    std::string m_cellStyleXfs, m_cellStyles, m_dxfs, m_tableStyles, m_colors, m_extLst;
    std::vector<std::optional<XfInfo>> m_info;
};

// ---------- sheets ----------

enum class CellKind : quint8 { Blank, Number, String, Bool, Error, Formula };

struct Cell
{
    int col;
    quint32 style;
    CellKind kind;
    union {
        double num;
        quint32 idx;   // string (String, Error) or formula index
    };
};

struct Row
{
    std::vector<Cell> cells;   // sorted by column
    double height = -1;        // points; < 0 default
    int style = -1;            // row format, -1 none
    bool customHeight = false;
    bool hidden = false;
    quint8 outline = 0;
    bool collapsed = false;
    bool isDefault() const
    {
        return cells.empty() && height < 0 && style < 0 && !hidden && outline == 0 && !collapsed;
    }
};

struct ColInfo
{
    double width = -1;   // as stored in the file; < 0 default
    int style = -1;
    bool hidden = false;
    bool customWidth = false;
    bool bestFit = false;
    quint8 outline = 0;
    bool collapsed = false;
    bool operator==(const ColInfo &) const = default;
};

struct Picture
{
    std::string data;
    std::string ext;   // "jpeg" or "png"
    int row, col;      // top left cell, from 1
    double width, height;   // points
};

struct SheetData
{
    QString name;
    QString state;   // "", "hidden", "veryHidden"
    int sheetId = 0;
    std::string relId;
    std::string part;   // "xl/worksheets/sheet1.xml"
    pugi::xml_document doc;    // the worksheet; sheetData, cols, mergeCells kept empty
    pugi::xml_document rels;   // its relationships, when it has any
    bool hasRels = false;
    std::vector<Row> rows;     // rows[0] is row 1
    std::map<int, ColInfo> cols;
    std::vector<Range> merges;
    std::vector<QString> formulas;
    // Array formulas (the template's {=...}): formula index -> rows and columns of the array,
    // whose top left cell holds the formula.
    std::unordered_map<quint32, std::pair<int, int>> arrays;
    std::vector<Picture> pictures;
    std::string drawingPart;   // a drawing read with the sheet; new pictures go into it
    double defaultRowHeight = 15;
    double defaultColWidth = -1;   // file units; < 0 the standard 8.43 characters

    Row *row(int r) { return r >= 1 && r <= int(rows.size()) ? &rows[r - 1] : nullptr; }
    const Row *row(int r) const { return r >= 1 && r <= int(rows.size()) ? &rows[r - 1] : nullptr; }
    Row &ensureRow(int r)
    {
        if (int(rows.size()) < r)
            rows.resize(r);
        return rows[r - 1];
    }
    pugi::xml_node root() const { return doc.document_element(); }
    // The child element of <worksheet>, created in schema order when missing.
    pugi::xml_node child(const char *name);
    // A copy of every member above (Workbook::copy); a member added here is added there too.
    std::unique_ptr<SheetData> clone() const;
};

struct BookData
{
    std::map<std::string, std::string> parts;   // parts kept as read, by name
    pugi::xml_document contentTypes, rootRels, workbook, workbookRels;
    std::string workbookPart;   // "xl/workbook.xml"
    std::string stylesPart, stringsPart;
    Styles styles;
    Strings strings;
    std::vector<std::unique_ptr<Worksheet>> sheets;
    QString path;
    QList<DroppedPart> dropped;   // left out when the file was read
    QHash<quint32, quint32> quoteCache, dateCache, dateTimeCache;

    SheetData &data(Worksheet &w) { return *w.d; }
    // A copy of every member above, the sheets included (Workbook::copy); a member added here is
    // added there too.
    std::unique_ptr<BookData> clone() const;
    Worksheet *findSheet(const QString &name) const;
    int indexOf(const SheetData *s) const;
    // Defined names: the print titles of a sheet and the moves of references in all of them.
    pugi::xml_node definedNames(bool create);
    void forEachFormula(const std::function<void(SheetData &owner, QString &formula)> &fn);
    void shiftAll(const SheetData &changed, const RefEdit &edit);
};

// Conditional formats, validations, autofilter, hyperlinks, tables, comments and drawing
// anchors of `owner` move when cells of `changed` move (XlsxAnchors.cpp); formulas of the
// conditional formats and validations of every sheet follow references into `changed`.
void moveSheetObjects(BookData &book, SheetData &owner, const SheetData &changed, const RefEdit &edit);

// The path of a relationship's target, relative to the package root.
std::string resolveTarget(const std::string &sourcePart, const std::string &target);
// "xl/worksheets/_rels/sheet1.xml.rels" for "xl/worksheets/sheet1.xml".
std::string relsPartOf(const std::string &part);
// The child `name` of `parent`, created at its place in `order` when missing.
pugi::xml_node childInOrder(pugi::xml_node parent, const char *name, const std::vector<const char *> &order);
extern const std::vector<const char *> kWorksheetOrder;
extern const std::vector<const char *> kWorkbookOrder;
// Adds a relationship to a .rels document and returns its id.
std::string addRelationship(pugi::xml_document &rels, const std::string &type, const std::string &target);
// Content types: a default for an extension, an override for a part.
void addContentDefault(pugi::xml_document &types, const char *ext, const char *type);
void addContentOverride(pugi::xml_document &types, const std::string &part, const char *type);
void removeContentOverride(pugi::xml_document &types, const std::string &part);

// Reading and writing one worksheet part (XlsxSheetIo.cpp). Both throw std::runtime_error.
void loadSheet(BookData &book, SheetData &sheet, const std::string &xml);
// Writes the sheet and what belongs to it (relationships, drawing, pictures) into `out`.
void saveSheet(BookData &book, SheetData &sheet, std::map<std::string, std::string> &out);

// Column widths: characters of the standard font <-> the file's unit (7-pixel digits).
double fileWidth(double characters);
double charactersOfFileWidth(double fileWidth);
int pixelsOfFileWidth(double fileWidth);
constexpr double kDefaultFileWidth = 9.140625;   // 8.43 characters, 64 pixels

namespace ns {
inline constexpr const char *main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char *rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char *pkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char *relWorksheet = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr const char *relStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr const char *relStrings = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
inline constexpr const char *relDrawing = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
inline constexpr const char *relImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr const char *ctWorksheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr const char *ctStrings = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline constexpr const char *ctDrawing = "application/vnd.openxmlformats-officedocument.drawing+xml";
} // namespace ns

} // namespace common::xlsx
