#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <stdexcept>
#include <vector>

// Office Open XML workbooks (.xlsx) read and written by our own code. This is what the reports
// use in place of a spreadsheet program driven by automation: they copy a template, open it,
// fill it by cells and blocks, format it, save it, and hand the file to the desktop's
// spreadsheet program (core/ReportOpen.h).
//
// Design
// - A workbook is read whole into memory (libzip). The parts we change are modelled; every other
//   part of the package (theme, document properties, printer settings ...) is written back as it
//   was read. The calculation chain is dropped and the workbook is marked to recalculate on
//   opening, so formulas get their values from the program that opens the file.
// - Cells live per sheet in rows (a vector indexed by row) of cells sorted by column; each cell
//   is 16 bytes: column, format index, kind and a number or an index. Texts are kept once per
//   workbook in the shared-string table; formulas in a table of their sheet.
// - Cell formats are the workbook's own format records (styles.xml), kept as XML snippets and
//   shared: "make A1:C3 bold" maps each distinct format of the range once to its bold twin.
// - Every other element of a worksheet (views, page setup, conditional formats ...) stays as the
//   parsed XML and is written back in schema order around the modelled cells, columns, merges.
// - Saving writes the package to memory (libzip) and then to disk through a temporary file that
//   replaces the target only when complete: a failed save never leaves a half-written file
//   under the final name.
//
// Addressing follows the spreadsheet's own: rows and columns count from 1 (column 1 is "A"),
// ranges are "A1", "A1:C5", "A:C" (whole columns), "3:5" (whole rows), with optional "$".
// Measures are the spreadsheet's: column width in characters of the standard font ("ColumnWidth",
// 8.43 by default; stored in the file with the 5-pixel padding of a 7-pixel digit), row height
// and picture sizes in points, page margins in points.
//
// Every failure throws common::WorkbookError with a message that names the file or sheet.
//
// A report, in short (common/WorkbookFiles.h, core/ReportOpen.h):
//   const QString out = runNames.claim(LDir + name + ".xlsx");
//   common::copyTemplate(GProgDir + "Template_Tabel.xlsx", out);   // "Ошибка при создании файла ..."
//   common::Workbook wb = common::Workbook::open(out);             // Damaged: "Шаблон не верного формата!"
//   common::Worksheet &tab = wb.sheet("Tab"), &form = wb.sheet("Form");   // NoSheet: the same
//   form.copyRange("A1:AF2", tab, common::Range(row, 1, row + 1, 32));    // formatted block
//   tab.setBlock(row, 1, arr);                                     // its values in one call
//   form.setHidden(true);
//   wb.save();
//   core::openReport(out, core::cannotCallSpreadsheet());

namespace common {

class WorkbookError : public std::runtime_error
{
public:
    enum class Kind {
        FileNotFound,   // the file to open or copy does not exist
        Damaged,        // not a workbook, or a part of it cannot be read
        NoSheet,        // no sheet of that name or position
        CannotWrite,    // folder or file cannot be created or written
        InUse,          // the file is open in another program (its lock file is present)
        BadArgument,    // bad address, name or value
    };
    WorkbookError(Kind kind, const QString &message);
    Kind kind() const noexcept { return m_kind; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind m_kind;
};

constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

// 1 -> "A", 28 -> "AB"; empty for a number outside 1..16384.
QString columnName(int column);
// "A" -> 1, "ab" -> 28; 0 when the text is not a column name.
int columnNumber(QStringView letters);

// A rectangle of cells, inclusive, 1-based. Whole columns span all rows, whole rows all columns.
struct Range
{
    int row1 = 1, col1 = 1, row2 = 1, col2 = 1;

    Range() = default;
    Range(int r1, int c1, int r2, int c2);   // corners in any order
    // An address such as "A1", "B3:D7", "$A$1:$C$5", "AD:AD", "5:7" (throws BadArgument).
    Range(const char *address);       // NOLINT: implicit, so that calls read like addresses
    Range(const QString &address);    // NOLINT
    static Range cell(int row, int col) { return Range(row, col, row, col); }
    static Range rows(int first, int last) { return Range(first, 1, last, MaxColumns); }
    static Range columns(int first, int last) { return Range(1, first, MaxRows, last); }

    int rowCount() const { return row2 - row1 + 1; }
    int columnCount() const { return col2 - col1 + 1; }
    bool isWholeRows() const { return col1 == 1 && col2 == MaxColumns; }
    bool isWholeColumns() const { return row1 == 1 && row2 == MaxRows; }
    bool contains(int row, int col) const { return row >= row1 && row <= row2 && col >= col1 && col <= col2; }
    bool contains(const Range &o) const { return contains(o.row1, o.col1) && contains(o.row2, o.col2); }
    bool intersects(const Range &o) const
    {
        return row1 <= o.row2 && o.row1 <= row2 && col1 <= o.col2 && o.col1 <= col2;
    }
    QString address() const;   // "A1", "A1:C5", "A:C" or "3:5"
    bool operator==(const Range &o) const = default;
};

// One cell's content. A text that starts with an apostrophe is stored as text without it (the
// spreadsheet's way of keeping "00123" a text); any other value is stored as the type it has.
// Dates are numbers (day counts since 30.12.1899) that also ask for a date format: written into a
// cell of the general format they get "dd.mm.yyyy" (or "dd.mm.yyyy hh:mm" with a time of day).
// What a spreadsheet cannot hold is refused when written (BadArgument): a date outside
// 01.03.1900 .. 31.12.9999, an error code it does not know. A text longer than 32,767
// characters is cut to that length. Array formulas of a template are kept as such.
class CellValue
{
public:
    enum class Type : quint8 { Empty, Number, Text, Bool, Formula, Error };

    CellValue() = default;
    CellValue(double v) : m_type(Type::Number), m_num(v) {}
    CellValue(int v) : m_type(Type::Number), m_num(v) {}
    CellValue(unsigned v) : m_type(Type::Number), m_num(v) {}
    CellValue(long v) : m_type(Type::Number), m_num(double(v)) {}
    CellValue(unsigned long v) : m_type(Type::Number), m_num(double(v)) {}
    CellValue(long long v) : m_type(Type::Number), m_num(double(v)) {}
    CellValue(unsigned long long v) : m_type(Type::Number), m_num(double(v)) {}
    CellValue(bool v) : m_type(Type::Bool), m_num(v ? 1 : 0) {}
    CellValue(const QString &v) : m_type(Type::Text), m_text(v) {}
    CellValue(const char *utf8) : m_type(Type::Text), m_text(QString::fromUtf8(utf8)) {}
    CellValue(const QDate &d);
    CellValue(const QDateTime &dt);
    // "=SUM(B5:B9)" or "SUM(B5:B9)".
    static CellValue formula(const QString &text);
    static CellValue error(const QString &code);   // "#N/A", "#REF!" ...

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    bool isDate() const { return m_date != 0; }
    bool hasTimeOfDay() const { return m_date == 2; }
    double number() const { return m_num; }
    bool boolean() const { return m_num != 0; }
    // Text of a text; formula text without "="; error code; empty otherwise.
    const QString &text() const { return m_text; }
    // The value as a plain text: a number in its shortest form, a date as dd.mm.yyyy, a formula
    // with its "=".
    QString toString() const;

    bool operator==(const CellValue &o) const
    {
        return m_type == o.m_type && m_num == o.m_num && m_text == o.m_text && m_date == o.m_date;
    }

private:
    Type m_type = Type::Empty;
    quint8 m_date = 0;   // 1 date, 2 date and time
    double m_num = 0;
    QString m_text;
};

// A two-dimensional array of values written into a sheet in one call (the fast path).
// Indices count from 1, as the cells they land in.
class Block
{
public:
    Block(int rows, int columns);
    int rows() const { return m_rows; }
    int columns() const { return m_cols; }
    CellValue &operator()(int row, int col) { return m_cells[index(row, col)]; }
    const CellValue &operator()(int row, int col) const { return m_cells[index(row, col)]; }

private:
    std::size_t index(int row, int col) const;
    int m_rows, m_cols;
    std::vector<CellValue> m_cells;
};

// Page setup of a sheet. Margins in points; print titles as the spreadsheet shows them
// ("$1:$6", "$A:$B"); header and footer texts with the spreadsheet's codes (&P, &N, &D ...).
struct PageSetup
{
    int orientation = 0;   // 0 printer's default, 1 portrait, 2 landscape
    int paperSize = 0;     // 0 printer's default, 9 A4, 8 A3 ...
    bool fitToPage = false;
    int fitToWidth = 1;    // pages wide when fitting (0 = as many as needed)
    int fitToHeight = 1;   // pages tall when fitting (0 = as many as needed)
    double leftMargin = 50.4, rightMargin = 50.4, topMargin = 54, bottomMargin = 54;
    double headerMargin = 21.6, footerMargin = 21.6;
    QString printTitleRows, printTitleColumns;
    QString leftHeader, centerHeader, rightHeader;
    QString leftFooter, centerFooter, rightFooter;
    bool printHeadings = false;
    bool printGridlines = false;
    bool operator==(const PageSetup &o) const = default;
};

namespace xlsx {
struct BookData;
struct SheetData;
}

class Workbook;

// One sheet of a workbook; owned by the workbook and valid as long as it lives.
class Worksheet
{
public:
    Worksheet(const Worksheet &) = delete;
    Worksheet &operator=(const Worksheet &) = delete;
    ~Worksheet();

    QString name() const;
    // Throws BadArgument for an empty, too long (over 31), duplicate name or one with []:*?/\.
    void setName(const QString &name);
    int index() const;   // position in the workbook, from 1
    bool isHidden() const;
    // Hiding the last visible sheet is refused (BadArgument).
    void setHidden(bool hidden);

    // --- cells ---
    CellValue value(int row, int col) const;
    CellValue value(const Range &cell) const { return value(cell.row1, cell.col1); }
    void setValue(int row, int col, const CellValue &v);
    void setValue(const Range &cell, const CellValue &v) { setValue(cell.row1, cell.col1, v); }
    // Writes the block with its top left corner at (row, col). Cells keep their formats.
    void setBlock(int row, int col, const Block &block);
    // Empties the values of the range; formats stay.
    void clearValues(const Range &range);
    // Last row and column holding a value or a format (0 for an empty sheet).
    int lastRow() const;
    int lastColumn() const;

    // --- structure ---
    // Copies values, formulas (references moved as a copy moves them), formats, merges and the
    // heights of rows that have their own height. A destination that is a whole multiple of the
    // source in rows and columns is filled by repeating the source; otherwise the source is placed
    // at the destination's top left corner. The destination may be on another sheet of the same
    // workbook and may overlap the source.
    void copyRange(const Range &source, Worksheet &destSheet, const Range &dest);
    void copyRange(const Range &source, const Range &dest) { copyRange(source, *this, dest); }
    // Whole rows and columns. Cells, merges, row heights, column widths, the references of
    // formulas and print titles on every sheet, conditional formats, data validations, the
    // autofilter, hyperlinks, tables, comments and pictures move with them; inserted rows (columns) take the
    // formats and height (width) of the row above (column to the left). Deleted references
    // become #REF!.
    void insertRows(int row, int count = 1);
    void deleteRows(int row, int count = 1);
    void insertColumns(int col, int count = 1);
    void deleteColumns(int col, int count = 1);
    // Deletes the cells of a range and closes the gap: the cells below it move up, or those to
    // its right move left, within the range's columns (rows); references, merges, conditional
    // formats and the rest move with them. Whole rows (columns) are deleted as such. A merged
    // area that the move would cut apart is refused (BadArgument).
    enum class Shift { Up, Left };
    void deleteRange(const Range &range, Shift shift);

    // --- formats (whole rows or columns are applied up to the last used row or column) ---
    // Merging a range that touches merged areas replaces them by the new one.
    void merge(const Range &range);
    void unmerge(const Range &range);   // every merged area that touches the range
    QList<Range> mergedRanges() const;
    void setBold(const Range &range, bool on = true);
    void setItalic(const Range &range, bool on = true);
    void setFontSize(const Range &range, double points);
    void setFontColor(const Range &range, quint32 rgb);       // 0xRRGGBB
    void setFontColorIndex(const Range &range, int index);    // old 56-colour palette, 1..56
    void setFillColor(const Range &range, quint32 rgb);
    void setFillColorIndex(const Range &range, int index);    // 1..56; 0 or -4142 removes the fill
    // Every edge of every cell of the range (the spreadsheet's Range.Borders). Line styles:
    // 1 continuous, -4115 dash, -4118 dot, 4 dash-dot, 5 dash-dot-dot, -4119 double,
    // 13 slanted dash-dot, -4142 none. Weights: 1 hairline, 2 thin, 3 and -4138 medium, 4 thick.
    void setBorders(const Range &range, int lineStyle, int weight = 2);
    // The spreadsheet's alignment codes, see alignmentName().
    void setHorizontalAlignment(const Range &range, int code);
    void setVerticalAlignment(const Range &range, int code);
    void setWrapText(const Range &range, bool on = true);
    void setNumberFormat(const Range &range, const QString &format);   // "[h]:mm:ss;@", "0.00" ...
    QString numberFormat(int row, int col) const;

    double columnWidth(int col) const;                 // characters
    double columnWidthPoints(int col) const;           // the column's width on the page
    void setColumnWidth(int firstCol, int lastCol, double width);
    void setColumnWidth(int col, double width) { setColumnWidth(col, col, width); }
    // Widens or narrows each column of the range to the longest text of its cells in the range's
    // rows (merged cells do not count; a column without text keeps its width).
    void autoFitColumns(const Range &range);
    // Widens columns so that each text of the range keeps its room in whatever font the
    // spreadsheet program shows it: a wrapped text's longest word, any other text whole, fits
    // its cell (a merged area: its columns together, the last one widened), so that lines break
    // at blanks only and nothing is cut at the next cell. Letters are measured as a broad sans
    // font's (0.6 em, bold 0.65 em), which the standard font may fall back to. No column is
    // narrowed; cells inside a merged area but its first do not count.
    void fitWords(const Range &range);
    // Raises rows so that each text of the range shows all its lines: a wrapped text broken at
    // blanks as its cell (a merged area: its columns together) lets it, another at its line
    // breaks, each line 1.25 em of its font. A merged area's rows count together, its last one
    // raised. No row is lowered; a hidden row stays hidden. After fitWords, so that the lines
    // are those of the widened columns.
    void fitLines(const Range &range);
    double rowHeight(int row) const;                   // points
    void setRowHeight(int firstRow, int lastRow, double points);
    void setRowHeight(int row, double points) { setRowHeight(row, row, points); }

    PageSetup pageSetup() const;
    void setPageSetup(const PageSetup &setup);
    // Takes over page setup and print titles of another sheet (print titles moved to this sheet).
    void copyPageSetup(const Worksheet &from) { setPageSetup(from.pageSetup()); }

    // A JPEG or PNG picture with its top left corner at the top left corner of cell (row, col),
    // stretched to the given size in points.
    void addPicture(const QString &imageFile, int row, int col, double widthPoints, double heightPoints);
    void addPicture(const QByteArray &image, int row, int col, double widthPoints, double heightPoints);
    int pictureCount() const;

private:
    friend class Workbook;
    friend struct xlsx::BookData;
    Worksheet(xlsx::BookData *book, std::unique_ptr<xlsx::SheetData> data);
    xlsx::BookData *b;
    std::unique_ptr<xlsx::SheetData> d;
};

// A part of a file's package that Workbook::open left out of the workbook, and why: data the
// workbook never shows (custom XML, a sheet's custom properties, the preview thumbnail), or a
// part that unpacks past Workbook::MaxPartBytes. The calculation chain, which the spreadsheet
// rebuilds on opening, goes too and is not listed.
struct DroppedPart
{
    enum class Reason { CustomData, Thumbnail, TooLarge };
    QString name;       // in the package: "customXml/item1.xml"
    Reason reason = Reason::CustomData;
    qint64 size = 0;    // unpacked, as the package states it
    // "customXml/item1.xml: пользовательские данные XML, в книге не видны"
    QString text() const;
};

// How a report names what its workbook left out of the template `templatePath`: a heading
// naming the template, then each part's text(); no lines when nothing was left out.
QList<QString> leftOutLines(const QString &templatePath, const QList<DroppedPart> &parts);

class Workbook
{
public:
    // A new workbook with one empty sheet "Лист1".
    Workbook();
    // Opens an .xlsx file (FileNotFound, Damaged). Only the parts the package reaches through
    // its relationships are read; the others are left out of the workbook and of what it saves,
    // and so is, unread, a part never shown or one that unpacks to more than MaxPartBytes
    // (droppedParts() names them). Every other part is kept and saved as it was, with its
    // relationships and content type. The workbook, a sheet, the formats or the shared strings
    // past MaxPartBytes, or the parts kept together past MaxTotalBytes, are taken for a damaged
    // file, not read.
    static Workbook open(const QString &path);
    static constexpr qint64 MaxPartBytes = qint64(100) << 20;
    static constexpr qint64 MaxTotalBytes = qint64(100) << 20;
    Workbook(Workbook &&) noexcept;
    Workbook &operator=(Workbook &&) noexcept;
    ~Workbook();

    // An independent copy in memory: a template opened once gives each report its own workbook.
    Workbook copy() const;

    QString path() const;   // the file opened or last saved; empty for a new one
    // What open() left out of the file it read (a copy keeps the list); empty for a new one.
    const QList<DroppedPart> &droppedParts() const;
    // Saves to the file (creating its folder); CannotWrite, InUse.
    void save(const QString &path);
    void save();            // to path()

    int sheetCount() const;
    Worksheet &sheet(int index);                   // from 1; NoSheet
    Worksheet &sheet(const QString &name);         // case-insensitive; NoSheet naming the sheet
    const Worksheet &sheet(int index) const;
    const Worksheet &sheet(const QString &name) const;
    bool hasSheet(const QString &name) const;
    // Adds an empty sheet at a position (from 1; 0 or beyond the end appends). An empty name
    // takes the first free "ЛистN".
    Worksheet &addSheet(const QString &name = {}, int position = 0);

private:
    explicit Workbook(std::unique_ptr<xlsx::BookData> data);
    std::unique_ptr<xlsx::BookData> d;
};

// The tables that map the spreadsheet's numeric codes onto the file's names.
// Horizontal: 1 general, 2 left, 3 centre, 4 right, 5 fill, 6 justify, 7 centre across
// selection, 8 distributed (and the constants -4131 left, -4108 centre, -4152 right,
// -4130 justify, -4117 distributed). Vertical: 1 top, 2 centre, 3 bottom, 4 justify,
// 5 distributed (and -4160 top, -4108 centre, -4107 bottom, -4130 justify, -4117 distributed).
// Empty for an unknown code.
QString alignmentName(int code, bool vertical);
// "thin", "medium", "dashed" ... for a line style and weight; empty for none or unknown.
QString borderStyleName(int lineStyle, int weight);
// RGB of the old 56-colour palette (index 1..56); -1 for an index outside it.
qint64 paletteColor(int index);

} // namespace common
