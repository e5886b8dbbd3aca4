// Fills a copy of a styled timesheet-like template with 4,000 rows x 60 columns through the
// block path and saves it; writes the same cells with libxlsxwriter into a new workbook in the
// same run. Prints the first (cold) run beside the best of several runs of each, and the ratios.
// Then opens a template and saves one report from it, with and without a large custom XML part
// in the template, and prints the time and the bytes the opening read.
//
//   bench_workbook [rows] [runs]

#include "common/WholeFile.h"
#include "common/Workbook.h"
#include "common/WorkbookFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <utility>

#include <cstdio>
#include <string>
#include <vector>

using namespace common;

namespace {

constexpr int kCols = 60;

struct Value
{
    bool isText;
    double number;
    QString text;
    std::string utf8;
};

// Values like a timesheet's: number, personnel number, name, day cells, totals.
std::vector<Value> makeValues(int rows)
{
    static const char *const days[] = {"8:00", "В", "7:30", "Б", "8:00", "", "ОТ", "12:00"};
    std::vector<Value> v;
    v.reserve(std::size_t(rows) * kCols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            Value x{false, 0, {}, {}};
            if (c == 0) {
                x.number = r + 1;
            } else if (c == 1) {
                x.isText = true;
                x.text = QStringLiteral("'%1").arg(1000 + r, 6, 10, QLatin1Char('0'));
            } else if (c == 2) {
                x.isText = true;
                x.text = QStringLiteral("Фамилия%1 Имя Отчество").arg(r);
            } else if (c < 34) {
                x.isText = true;
                x.text = QString::fromUtf8(days[(r + c) % 8]);
            } else {
                x.number = (r * 7 + c) % 200 / 4.0;
            }
            // libxlsxwriter gets what the spreadsheet keeps: the text without the apostrophe
            if (x.isText)
                x.utf8 = (x.text.startsWith(u'\'') ? x.text.mid(1) : x.text).toStdString();
            v.push_back(std::move(x));
        }
    }
    return v;
}

void makeTemplate(const QString &path)
{
    Workbook wb;
    Worksheet &ws = wb.sheet(1);
    ws.setName(QStringLiteral("Tab"));
    wb.addSheet(QStringLiteral("Error"));
    ws.setValue("C1", QStringLiteral("ТАБЕЛЬ УЧЕТА РАБОЧЕГО ВРЕМЕНИ"));
    ws.merge("C1:AH1");
    ws.setBold("A1:BH6");
    ws.setFontSize("C1", 14);
    for (int c = 1; c <= kCols; ++c)
        ws.setValue(5, c, QStringLiteral("Колонка %1").arg(c));
    ws.setBorders(Range(4, 1, 6, kCols), 1, 3);
    ws.setFillColorIndex(Range(4, 1, 6, kCols), 15);
    ws.setWrapText(Range(4, 1, 6, kCols));
    // the pattern row that every data row takes
    ws.setBorders(Range(7, 1, 7, kCols), 1, 2);
    ws.setFontSize(Range(7, 1, 7, kCols), 9);
    ws.setHorizontalAlignment(Range(7, 4, 7, kCols), 3);
    ws.setColumnWidth(1, 4);
    ws.setColumnWidth(3, 28);
    ws.setColumnWidth(4, 34, 5);
    PageSetup p;
    p.orientation = 2;
    p.printTitleRows = QStringLiteral("4:6");
    ws.setPageSetup(p);
    wb.save(path);
}

double runOurs(const QString &tpl, const QString &out, const std::vector<Value> &values, int rows)
{
    QElapsedTimer t;
    t.start();
    copyTemplate(tpl, out);
    Workbook wb = Workbook::open(out);
    Worksheet &ws = wb.sheet(QStringLiteral("Tab"));
    ws.copyRange(Range(7, 1, 7, kCols), Range(7, 1, 6 + rows, kCols));
    Block block(rows, kCols);
    std::size_t i = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= kCols; ++c, ++i) {
            const Value &v = values[i];
            if (v.isText)
                block(r, c) = v.text;
            else
                block(r, c) = v.number;
        }
    ws.setBlock(7, 1, block);
    wb.save();
    return t.nsecsElapsed() / 1e6;
}

double runLibxlsxwriter(const QString &out, const std::vector<Value> &values, int rows)
{
    QElapsedTimer t;
    t.start();
    const QByteArray name = out.toLocal8Bit();
    lxw_workbook *wb = workbook_new(name.constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Tab");
    lxw_format *fmt = workbook_add_format(wb);
    format_set_border(fmt, LXW_BORDER_THIN);
    format_set_font_size(fmt, 9);
    std::size_t i = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kCols; ++c, ++i) {
            const Value &v = values[i];
            if (v.isText)
                worksheet_write_string(ws, lxw_row_t(r + 6), lxw_col_t(c), v.utf8.c_str(), fmt);
            else
                worksheet_write_number(ws, lxw_row_t(r + 6), lxw_col_t(c), v.number, fmt);
        }
    lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        std::fprintf(stderr, "libxlsxwriter: %s\n", lxw_strerror(err));
    return t.nsecsElapsed() / 1e6;
}

// A copy of the template with a custom XML part of `mb` megabytes that the workbook refers to:
// data a site's tool stored in its template, which no report shows. Numbers in tags, so that it
// packs about as loosely as such data does.
bool addCustomXml(const QString &from, const QString &to, int mb)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray original = in.readAll();
    in.close();
    static std::string xml, rels;
    xml = "<data>";
    quint32 x = 12345;
    while (xml.size() < std::size_t(mb) << 20) {
        x = x * 1664525u + 1013904223u;
        xml += "<v>" + std::to_string(x % 100000000u) + "</v>";
    }
    xml += "</data>";
    // The package is changed in memory and written by the one checked writer.
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *mem = zip_source_buffer_create(original.constData(), zip_uint64_t(original.size()), 0, &err);
    zip_t *za = mem ? zip_open_from_source(mem, 0, &err) : nullptr;
    if (!za) {
        if (mem)
            zip_source_free(mem);
        return false;
    }
    zip_source_keep(mem);
    auto fail = [&] {
        zip_discard(za);
        zip_source_free(mem);
        return false;
    };
    zip_stat_t st;
    const char *relsName = "xl/_rels/workbook.xml.rels";
    if (zip_stat(za, relsName, 0, &st) != 0)
        return fail();
    rels.assign(std::size_t(st.size), '\0');
    zip_file_t *f = zip_fopen(za, relsName, 0);
    const bool read = f && zip_fread(f, rels.data(), st.size) == zip_int64_t(st.size);
    if (f)
        zip_fclose(f);
    const std::string end = "</Relationships>";
    if (!read || rels.find(end) == std::string::npos)
        return fail();
    rels.insert(rels.find(end), "<Relationship Id=\"rIdBench\" Type=\"http://schemas.openxmlformats.org/"
                                "officeDocument/2006/relationships/customXml\" Target=\"../customXml/item1.xml\"/>");
    zip_source_t *a = zip_source_buffer(za, xml.data(), xml.size(), 0);
    const zip_int64_t added = a ? zip_file_add(za, "customXml/item1.xml", a, ZIP_FL_OVERWRITE) : -1;
    if (added < 0) {
        if (a)
            zip_source_free(a);
        return fail();
    }
    zip_set_file_compression(za, zip_uint64_t(added), ZIP_CM_DEFLATE, 1);
    zip_source_t *b = zip_source_buffer(za, rels.data(), rels.size(), 0);
    if (!b || zip_file_add(za, relsName, b, ZIP_FL_OVERWRITE) < 0) {
        if (b)
            zip_source_free(b);
        return fail();
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        zip_source_free(mem);
        return false;
    }
    QByteArray bytes;
    zip_stat_t ms;
    if (zip_source_stat(mem, &ms) == 0 && zip_source_open(mem) == 0) {
        bytes.resize(qsizetype(ms.size));
        const bool whole = zip_source_read(mem, bytes.data(), ms.size) == zip_int64_t(ms.size);
        zip_source_close(mem);
        if (!whole)
            bytes.clear();
    }
    zip_source_free(mem);
    return !bytes.isEmpty() && saveWholeFile(to, bytes);
}

// Bytes this process has read so far (the system's count).
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray &line : io.readAll().split('\n'))
            if (line.startsWith("rchar:"))
                return line.mid(6).trimmed().toLongLong();
    return 0;
}

// A template opened once and one report saved from it, as a timesheet run does: the best time
// of `runs` and the bytes read by the first.
std::pair<double, qint64> openAndSave(const QString &tpl, const QString &out, int runs)
{
    double best = 1e18;
    qint64 bytes = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const qint64 before = bytesRead();
        Workbook wb = Workbook::open(tpl);
        if (i == 0)
            bytes = bytesRead() - before;
        Workbook report = wb.copy();
        report.sheet(QStringLiteral("Tab")).setValue(7, 1, 1);
        report.save(out);
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return {best, bytes};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 4000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir dir;
    const QString tpl = dir.filePath(QStringLiteral("Template_Bench.xlsx"));
    makeTemplate(tpl);
    const std::vector<Value> values = makeValues(rows);

    // the first run is the one a timekeeper waits for (cold caches, first allocations); the
    // best of the rest is what the code itself costs
    double oursCold = 0, theirsCold = 0;
    double ours = 1e18, theirs = 1e18;
    for (int i = 0; i < runs; ++i) {
        const double a = runOurs(tpl, dir.filePath(QStringLiteral("ours.xlsx")), values, rows);
        const double b = runLibxlsxwriter(dir.filePath(QStringLiteral("theirs.xlsx")), values, rows);
        if (i == 0) {
            oursCold = a;
            theirsCold = b;
        }
        ours = std::min(ours, a);
        theirs = std::min(theirs, b);
    }
    // A template that carries a large custom XML part costs no more than one without it.
    const QString custom = dir.filePath(QStringLiteral("Template_Custom.xlsx"));
    if (addCustomXml(tpl, custom, 95)) {
        const auto plain = openAndSave(tpl, dir.filePath(QStringLiteral("plain.xlsx")), runs);
        const auto withXml = openAndSave(custom, dir.filePath(QStringLiteral("custom.xlsx")), runs);
        std::printf("template opened and one report saved, best of %d runs, bytes read by the opening\n", runs);
        std::printf("  template alone:                       %8.1f ms %10lld bytes\n", plain.first,
                    static_cast<long long>(plain.second));
        std::printf("  with 95 MB of custom XML (%3lld MB file): %8.1f ms %10lld bytes\n",
                    static_cast<long long>(QFileInfo(custom).size() >> 20), withXml.first,
                    static_cast<long long>(withXml.second));
    } else {
        std::printf("the template with custom XML could not be made\n");
    }

    const double ratio = ours / theirs;
    std::printf("cells: %d rows x %d columns, first run and best of %d runs\n", rows, kCols, runs);
    std::printf("                                                             first       best\n");
    std::printf("workbook layer (copy template, pattern rows, block, save): %8.1f ms %8.1f ms\n", oursCold, ours);
    std::printf("libxlsxwriter (new workbook, same cells):                  %8.1f ms %8.1f ms\n", theirsCold, theirs);
    std::printf("ratio of the best: %.2f, of the first: %.2f (target: best at most 1.5, first under 1000 ms)\n",
                ratio, oursCold / theirsCold);
    return ratio <= 1.5 && oursCold < 1000 ? 0 : 1;
}
