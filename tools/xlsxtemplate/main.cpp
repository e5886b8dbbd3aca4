// korv_xlsxtemplate <description> <output.xlsx>
// Writes a template workbook from its readable description (common/WorkbookScript.h).

#include "common/Workbook.h"
#include "common/WorkbookScript.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

// Reads the whole description as UTF-8, builds a workbook from it in memory and saves that to the
// output path, exiting 0 on success, 1 on a failed open or a WorkbookError, and 2 on wrong usage.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as args[0], so two operands make three.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: korv_xlsxtemplate <description> <output.xlsx>\n");
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(in.errorString()));
        return 1;
    }
    try {
        // Parsing finishes before save is called, so a description that throws here never reaches
        // the output path.
        common::Workbook wb = common::workbookFromDescription(QString::fromUtf8(in.readAll()));
        wb.save(args[2]);
    } catch (const common::WorkbookError &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), e.what());
        return 1;
    }
    return 0;
}
