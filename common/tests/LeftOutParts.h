#pragma once

// A workbook template that carries parts a workbook never shows, for the reports' tests of how
// they name what they leave out of a template: custom XML and a preview thumbnail, each reached
// from the package through its relationship, added to an .xlsx file in place.
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace common::testing {

// Adds the two parts to `xlsx`; "" when done, else what went wrong.
inline QString addPartsNeverShown(const QString &xlsx)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral(
                  "import zipfile,sys\n"
                  "src=zipfile.ZipFile(sys.argv[1]);parts={n:src.read(n) for n in src.namelist()};src.close()\n"
                  "od='http://schemas.openxmlformats.org/'\n"
                  "parts['customXml/item1.xml']=b'<a/>'\n"
                  "parts['docProps/thumbnail.jpeg']=b'not a picture'\n"
                  "def rel(p,i,t,x): parts[p]=parts[p].replace(b'</Relationships>',"
                  "('<Relationship Id=\"%s\" Type=\"%s\" Target=\"%s\"/></Relationships>'%(i,t,x)).encode())\n"
                  "rel('xl/_rels/workbook.xml.rels','rIdC',od+'officeDocument/2006/relationships/customXml',"
                  "'../customXml/item1.xml')\n"
                  "rel('_rels/.rels','rIdT',od+'package/2006/relationships/metadata/thumbnail','docProps/thumbnail.jpeg')\n"
                  "dst=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                  "for n,b in parts.items(): dst.writestr(n,b)\n"
                  "dst.close()"),
              xlsx});
    if (!py.waitForFinished(60000))
        return QStringLiteral("python3 did not finish");
    if (py.exitStatus() != QProcess::NormalExit || py.exitCode() != 0)
        return QString::fromUtf8(py.readAllStandardError());
    return {};
}

// The lines a report names those two parts of its template `templatePath` with.
inline QStringList partsNeverShownLines(const QString &templatePath)
{
    return {QStringLiteral("Шаблон \"") + QDir::toNativeSeparators(templatePath) + QStringLiteral("\": в отчеты не перенесено"),
            QStringLiteral("docProps/thumbnail.jpeg: эскиз для предварительного просмотра файла"),
            QStringLiteral("customXml/item1.xml: пользовательские данные XML, в книге не видны")};
}

} // namespace common::testing
