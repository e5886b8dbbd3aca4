/*
 * Turns an operator's filter into the lines and parameters of a select over LOGTAB, and turns the
 * events found into a workbook or an HTML page. buildSelection returns pieces that take the place
 * of baseSelect's lines by position, so the two must change together; departmentReach gives the
 * choice it takes as its last argument. Both exports take period and filter texts such as
 * buildSelection composes, and when pictures are wanted ask the caller's source for two per event.
 * writeHtml runs htmlPage with a callback that saves each picture while the text is still being
 * built, and saves the page last. No state is kept between calls.
 */
#include "reports/TermArchive.h"

#include "common/WholeFile.h"
#include "common/Workbook.h"
#include "core/FileNames.h"
#include "core/ReportPeriod.h"
#include "timeacc/ReportRun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <stdexcept>

namespace reports::archive {

QString baseSelect()
{
    // Both period bounds are inclusive. N settles the order of events that carry the same DT.
    return QStringLiteral("select * from LOGTAB\n"
                          "where EV_N in (7, 8)\n"
                          "and DT >= :pD1 and DT <= :pD2\n"
                          "\n"
                          "order by DT, N");
}

namespace {

// The engine takes at most 1500 values in one "in" list.
constexpr int kMaxListedDepartments = 1000;

// The two blanks go in only when a description already stands there, so the first part gets no
// extra indent.
void addDescription(QString &sFiltr, const QString &text)
{
    if (!sFiltr.isEmpty())
        sFiltr += QStringLiteral("  ");
    sFiltr += text;
}

// Lower-case letters fail here, so the caller converts to upper case first. An empty text passes;
// the caller tests for that separately.
bool isHex(const QString &s)
{
    for (QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

// A text that begins with an apostrophe keeps it in the cell.
common::CellValue text(const QString &s)
{
    return s.startsWith(u'\'') ? common::CellValue(u'\'' + s) : common::CellValue(s);
}

// Gives an empty size for missing bytes and for anything the reader cannot recognise, so callers
// need just one isEmpty() test.
QSize imageSize(const QByteArray &image)
{
    if (image.isEmpty())
        return {};
    // QBuffer wants a pointer to a non-const array. The copy shares its data with the original,
    // and must be declared before the buffer and the reader because both use it until the function
    // ends.
    QByteArray copy = image;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    const QSize s = reader.size();
    if (!s.isValid() || s.width() <= 0 || s.height() <= 0)
        return {};
    return s;
}

} // namespace

// "ALL" and a list without one usable code both give an empty result, though they mean opposite
// things, so a caller has to test for "ALL" itself. Parts that are not numbers are dropped: "3,
// 5,x,3" gives 3 and 5.
QList<int> departmentCodes(const QString &workDeps)
{
    QList<int> codes;
    if (workDeps == QStringLiteral("ALL"))
        return codes;
    for (const QString &part : workDeps.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (ok && !codes.contains(code))
            codes.append(code);
    }
    return codes;
}

DepartmentReach departmentReach(const QList<int> &departments, const QHash<int, int> &staffByDepartment)
{
    qint64 all = 0, listed = 0;
    for (auto it = staffByDepartment.cbegin(); it != staffByDepartment.cend(); ++it) {
        all += it.value();
        if (departments.contains(it.key()))
            listed += it.value();
    }
    // Multiplying keeps the test in whole numbers. With 100 people counted, 9 in the listed
    // departments give 90 < 100 and StaffFirst, while 10 give 100 < 100, which is false, and
    // TimeOrder. An empty count also ends in TimeOrder.
    return listed * 10 < all ? DepartmentReach::StaffFirst : DepartmentReach::TimeOrder;
}

// Values typed by the operator go into params, never into the statement text. Each condition adds
// its text and its parameter together, since a placeholder without a value, or the reverse, would
// break the query. A BadFilter leaves no partial selection behind.
Selection buildSelection(const Filter &f, const QString &workDeps, const QDateTime &now, DepartmentReach reach)
{
    Selection s;
    s.fromLine = QStringLiteral("select * from LOGTAB");
    QDateTime d1, d2;
    if (f.byDate) {
        if (!f.fromDate.isValid() || !f.toDate.isValid())
            throw BadFilter{QStringLiteral("Задайте период!")};
        // A time that cannot be read does not stop the selection: it falls back to the start of
        // the day, and the flag lets the caller tell the operator. The end time below falls back
        // to the last second of the day.
        QTime t1 = QTime::fromString(f.fromTime.trimmed(), QStringLiteral("HH:mm"));
        if (!t1.isValid()) {
            t1 = QTime(0, 0);
            s.fromTimeReset = true;
        }
        QTime t2 = QTime::fromString(f.toTime.trimmed(), QStringLiteral("HH:mm"));
        if (!t2.isValid()) {
            t2 = QTime(23, 59, 59, 59);
            s.toTimeReset = true;
        }
        d1 = QDateTime(f.fromDate, t1);
        d2 = QDateTime(f.toDate, t2);
        // The times count too: the same day from 10:00 to 09:00 is refused, while two equal
        // moments pass.
        if (d2 < d1)
            throw BadFilter{QStringLiteral("Задан некорректный период!")};
        // Only the dates are checked here, against the day of `now`. A non-empty answer is the
        // refusal text itself.
        if (const QString far = core::periodRefusal(f.fromDate, f.toDate, now.date()); !far.isEmpty())
            throw BadFilter{far, true};
        s.sTime = QStringLiteral(" за период с ") + d1.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" по ")
            + d2.toString(QStringLiteral("dd.MM.yyyy"));
    } else {
        // The select names pD1 and pD2 in any case, so a selection without a period still needs
        // both bounds. sTime stays empty then, and the titles mention no period.
        d1 = QDateTime(QDate(1999, 1, 1), QTime(0, 0));
        d2 = now.addDays(3);
    }
    s.params.insert(QStringLiteral("pD1"), d1);
    s.params.insert(QStringLiteral("pD2"), d2);

    // The event test opens the where clause, and the later conditions are appended with a leading
    // "and", so it has to come first.
    QString cond;
    switch (f.kind) {
    case Kind::In: cond = QStringLiteral("where EV_N = 7"); break;
    case Kind::Out: cond = QStringLiteral("where EV_N = 8"); break;
    case Kind::Both: cond = QStringLiteral("where EV_N in (7, 8)"); break;
    }
    // A terminal code without a name is ignored, and the selection then covers every terminal.
    if (f.terminal && !f.terminalName.isEmpty()) {
        cond += QStringLiteral(" and POBJ_N = :pTerm");
        s.params.insert(QStringLiteral("pTerm"), *f.terminal);
        s.sFiltr += QStringLiteral(" на терминале: ") + f.terminalName;
    }
    const QString fio = f.fio.trimmed().toUpper();
    if (!fio.isEmpty()) {
        // STARTING WITH takes "%" and "_" as they are typed.
        cond += QStringLiteral(" and upper(CLI_TEXT) starting with :pFio");
        s.params.insert(QStringLiteral("pFio"), fio);
        addDescription(s.sFiltr, QStringLiteral(" по фамилии сотрудника: ") + fio);
    }
    // Unlike the surname and the card code, this value is not trimmed, so blanks around it take
    // part in the comparison. The whole number must match, not just its beginning.
    const QString num = f.num.toUpper();
    if (!num.isEmpty()) {
        cond += QStringLiteral(" and upper(NUMBER_) = :pNum");
        s.params.insert(QStringLiteral("pNum"), num);
        addDescription(s.sFiltr, QStringLiteral(" по табельному номеру: ") + num);
    }
    const QString hex = f.hex.trimmed().toUpper();
    if (!hex.isEmpty()) {
        // NUM_KD is compared without upper(), so the match relies on the upper-case form made
        // above. Shorter codes are not padded with zeros.
        if (!isHex(hex) || hex.size() > 8)
            throw BadFilter{QStringLiteral("Код карты должен состоять из шестнадцатеричных цифр (0-9, A-F), не более 8.")};
        cond += QStringLiteral(" and NUM_KD = :pHex");
        s.params.insert(QStringLiteral("pHex"), hex);
        addDescription(s.sFiltr, QStringLiteral(" по hex-коду карты: ") + hex);
    }
    // The operator sees the passes of his departments' employees only. The codes go in as
    // parameters of a plain list, so the engine reads the staff through the department index.
    if (workDeps != QStringLiteral("ALL")) {
        // "ALL" was ruled out above, so an empty list here means that the operator has no
        // department.
        const QList<int> codes = departmentCodes(workDeps);
        if (codes.isEmpty()) {
            // A condition that is never true keeps the statement valid and returns no rows.
            // Leaving the condition out would show this operator everyone's passes.
            cond += QStringLiteral(" and 1 = 0");
        } else {
            QString inList;
            if (codes.size() <= kMaxListedDepartments) {
                QStringList names;
                // Codes 3 and 5 give "P.DEPARTMENT_ID in (:pDep0, :pDep1)" with pDep0 = 3 and
                // pDep1 = 5.
                for (int i = 0; i < codes.size(); ++i) {
                    names << QStringLiteral(":pDep%1").arg(i);
                    s.params.insert(QStringLiteral("pDep%1").arg(i), codes[i]);
                }
                inList = QStringLiteral("P.DEPARTMENT_ID in (") + names.join(QStringLiteral(", ")) + u')';
            } else {
                // Beyond what the engine takes in one list: the codes as one text, matched whole.
                QStringList texts;
                // The text is rebuilt from the parsed numbers, so it holds no blanks that would
                // spoil the match. The commas on both sides keep department 1 from being found
                // inside 12: ",1," does not occur in ",12,5,".
                for (int code : codes)
                    texts << QString::number(code);
                inList = QStringLiteral("position(',' || P.DEPARTMENT_ID || ',' in ',' || cast(:pWorkDeps as blob sub_type text) "
                                        "|| ',') > 0");
                s.params.insert(QStringLiteral("pWorkDeps"), texts.join(u','));
            }
            // StaffFirst puts the department test into the join, and "L.*" keeps the result to
            // LOGTAB's columns. The other form tests each pass with exists. Either way a pass
            // without a matching person is left out.
            if (reach == DepartmentReach::StaffFirst) {
                s.fromLine = QStringLiteral("select L.* from PERSONNEL P join LOGTAB L on L.USER_ID = P.USER_ID and ")
                    + inList;
                // Told, since with few rows counted the engine would rather walk the date index.
                s.planLine = QStringLiteral("plan sort (join (P %1, L index (LOGTAB_USER_DT)))")
                                 .arg(codes.size() <= kMaxListedDepartments ? QStringLiteral("index (PERSONNEL_DEP)")
                                                                            : QStringLiteral("natural"));
            } else
                cond += QStringLiteral(" and exists (select 1 from PERSONNEL P where P.USER_ID = LOGTAB.USER_ID and ")
                    + inList + u')';
        }
    }
    s.conditionLine = cond;
    return s;
}

// Without a period the name is the bare title, so all such reports share one name. The cleaning
// comes last so that it covers the added period text as well.
QString reportBaseName(const QString &sTime)
{
    QString t = sTime;
    t.remove(u'.');
    return core::DelForbidSimbol(QStringLiteral("Отчет о событиях") + t);
}

// Proportions are kept, and small pictures are enlarged to the box. In a box of 250 by 187, a 480
// by 640 picture first gets height 333, which is too tall, so it becomes 140 by 187. A very flat
// picture can round down to height 0, which callers treat as no picture.
QSize fitPicture(const QByteArray &image, int boxWidth, int boxHeight)
{
    const QSize s = imageSize(image);
    if (s.isEmpty())
        return {};
    int w = boxWidth;
    int h = int(qint64(boxWidth) * s.height() / s.width());
    if (h > boxHeight) {
        h = boxHeight;
        w = int(qint64(boxHeight) * s.width() / s.height());
    }
    return {w, h};
}

// Only shrinks, never enlarges. A 640 by 480 picture becomes 384 by 288 by height, then 350 by 262
// by width; the second step can only lower the height, so the first limit still holds.
QSize pageSize(const QByteArray &image)
{
    const QSize s = imageSize(image);
    if (s.isEmpty())
        return {};
    int w = s.width(), h = s.height();
    if (h > 288) {
        w = w * 288 / h;
        h = 288;
    }
    if (w > 350) {
        h = h * 350 / w;
        w = 350;
    }
    return {w, h};
}

// Rows are written first and formatted afterwards, because the ranges depend on the last row.
// Events start at row 4, below the title, the filter line and the captions.
void writeWorkbook(const QString &path, const QList<Event> &events, const QString &sTime, const QString &sFiltr,
                   bool pictures, const PictureSource &source)
{
    common::Workbook wb;
    common::Worksheet &ws = wb.sheet(1);
    const int lastCol = pictures ? 8 : 6;
    ws.setValue(1, 1, text(QStringLiteral("Отчет о входах-выходах") + sTime));
    ws.setValue(2, 1, text(sFiltr));
    const QStringList heads{QStringLiteral("Дата и время события"), QStringLiteral("Событие"), QStringLiteral("Сотрудник"),
                            QStringLiteral("Табельный номер"), QStringLiteral("Код карты (hex)"),
                            QStringLiteral("На терминале"), QStringLiteral("Фото"), QStringLiteral("Видео")};
    for (int c = 1; c <= lastCol; ++c)
        ws.setValue(3, c, heads[c - 1]);
    // The picture columns get their width before the rows are written, since the loop reads it
    // back to size the pictures.
    if (pictures)
        ws.setColumnWidth(7, 8, 250.0 * 24 / 173);

    int row = 4;
    for (const Event &e : events) {
        // An event without a valid time leaves its cell empty.
        if (e.dt.isValid())
            ws.setValue(row, 1, e.dt);
        ws.setValue(row, 2, text(e.evText));
        ws.setValue(row, 3, text(e.cliText));
        ws.setValue(row, 4, text(e.number));   // "007" stays "007"
        ws.setValue(row, 5, text(e.numKd));    // "12E45" stays a code
        ws.setValue(row, 6, text(e.termText));
        if (pictures) {
            const double boxW = ws.columnWidthPoints(7);
            const int boxH = 250 * 153 / 204;
            bool any = false;
            for (int k = 0; k < 2; ++k) {
                // The flag is false for the "Фото" column and true for "Видео". An empty source is
                // allowed and yields no pictures.
                const QByteArray img = source ? source(e, k == 1) : QByteArray();
                const QSize s = fitPicture(img, int(boxW), boxH);
                if (s.isEmpty())
                    continue;
                any = true;
                ws.addPicture(img, row, 7 + k, s.width(), s.height());
            }
            // Only rows that received a picture are made taller.
            if (any)
                ws.setRowHeight(row, boxH);
        }
        ++row;
    }
    // Without events this is 3, the caption row. The guards and std::max below keep ranges from
    // ending above their start.
    const int last = row - 1;
    if (last >= 4)
        ws.setNumberFormat(common::Range(4, 1, last, 1), QStringLiteral("dd.mm.yy hh:mm"));

    ws.setBold(common::Range(1, 1, 1, lastCol));
    ws.merge(common::Range(1, 1, 1, lastCol));
    ws.setHorizontalAlignment(common::Range(1, 1, 1, lastCol), 3);
    ws.merge(common::Range(2, 1, 2, lastCol));
    ws.setHorizontalAlignment(common::Range(2, 1, 2, lastCol), 3);
    // Fitting starts at the captions so that the long merged title does not widen the first
    // column, and stops at column 6 to leave the picture columns at their set width.
    ws.autoFitColumns(common::Range(3, 1, std::max(last, 3), 6));
    ws.setVerticalAlignment(common::Range(3, 1, std::max(last, 3), 6), 2);
    const common::Range head(3, 1, 3, lastCol);
    ws.setBorders(head, 1, 3);
    ws.setBold(head);
    ws.setWrapText(head);
    ws.setHorizontalAlignment(head, 3);
    ws.setVerticalAlignment(head, 2);
    // The captions break at blanks only, in whatever font the printout takes.
    ws.fitWords(head);
    ws.fitLines(head);
    if (last >= 4)
        ws.setBorders(common::Range(4, 1, last, lastCol), 1, 2);
    wb.save(path);
}

QByteArray htmlPage(const QList<Event> &events, const QString &sTime, const QString &sFiltr, bool pictures,
                    const PictureSource &source,
                    const std::function<void(const QString &name, const QByteArray &bytes)> &pictureFile)
{
    // The filter text holds what the operator typed, so it is escaped like the cells.
    const QString title = QString(QStringLiteral("Отчет о входах-выходах") + sTime + sFiltr).toHtmlEscaped();
    QStringList l{QStringLiteral("<html>"), QStringLiteral("<head>"),
                  QStringLiteral("<meta content=\"text/html; charset=UTF-8\" http-equiv=\"content-type\">"),
                  QStringLiteral("<title>Отчет о событиях</title>"), QStringLiteral("</head>"), QStringLiteral("<body>")};
    l.append(QStringLiteral("<h3>") + title + QStringLiteral("</h3>"));
    l << QStringLiteral("<table border=\"1\" cellpadding=\"5\" width=\"100%\">") << QStringLiteral("<tbody>")
      << QStringLiteral("<tr>");
    QStringList heads{QStringLiteral("Дата и время события"), QStringLiteral("Событие"), QStringLiteral("Сотрудник"),
                      QStringLiteral("Табельный номер"), QStringLiteral("Код карты (hex)"), QStringLiteral("На терминале")};
    if (pictures)
        heads << QStringLiteral("Фото") << QStringLiteral("Видео");
    for (const QString &h : heads)
        l.append(QString(QStringLiteral("<th>") + h + QStringLiteral("</th>")));
    l << QStringLiteral("</tr>");
    auto td = [](const QString &s) { return QString(QStringLiteral("<td>") + s.toHtmlEscaped() + QStringLiteral("</td>")); };
    for (const Event &e : events) {
        l.append(QStringLiteral("<tr>"));
        // An invalid time turns into an empty text, so the row still has all its cells.
        for (const QString &t : {e.dt.toString(QStringLiteral("dd.MM.yyyy HH:mm")), e.evText, e.cliText, e.number, e.numKd,
                                 e.termText})
            l.append(td(t));
        if (pictures) {
            for (int k = 0; k < 2; ++k) {
                const QByteArray img = source ? source(e, k == 1) : QByteArray();
                const QSize s = pageSize(img);
                if (s.isEmpty()) {
                    // The empty cell keeps "Видео" under its own caption when the photo is
                    // missing.
                    l << QStringLiteral("<td></td>");
                    continue;
                }
                // Event 15 gives P15.jpg and V15.jpg. The names are distinct only as long as n
                // differs between the events of one page.
                const QString name = (k == 0 ? QStringLiteral("P") : QStringLiteral("V")) + QString::number(e.n)
                    + QStringLiteral(".jpg");
                // Without a callback the page still refers to the picture, but nobody receives its
                // bytes.
                if (pictureFile)
                    pictureFile(name, img);
                l << QStringLiteral("<td>\t\t<img border=\"0\" src=\"%1\" width=\"%2\" height=\"%3\"></td>")
                         .arg(name, QString::number(s.width()), QString::number(s.height()));
            }
        }
        l << QStringLiteral("</tr>");
    }
    l << QStringLiteral("</tbody>") << QStringLiteral("</table>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return (l.join(u'\n') + u'\n').toUtf8();
}

namespace {

// Turns the false result into an exception, so that writeHtml has a single path for failures.
void saveWhole(const QString &path, const QByteArray &bytes)
{
    QString why;
    if (!common::saveWholeFile(path, bytes, &why))
        throw std::runtime_error(QStringLiteral("Не удалось записать файл %1: %2")
                                     .arg(QDir::toNativeSeparators(path), why)
                                     .toStdString());
}

} // namespace

QString writeHtml(const QString &folder, const QString &baseName, const QList<Event> &events, const QString &sTime,
                  const QString &sFiltr, bool pictures, const PictureSource &source)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error(
            QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(folder)).toStdString());
    const QString dir = folder.endsWith(u'/') ? folder : folder + u'/';
    QStringList written;
    try {
        const QByteArray page = htmlPage(events, sTime, sFiltr, pictures, source,
                                         [&](const QString &name, const QByteArray &bytes) {
                                             saveWhole(dir + name, bytes);
                                             // Noted only after the save has succeeded, so the
                                             // clean-up removes just the pictures this call has
                                             // written.
                                             written << dir + name;
                                         });
        const QString path = dir + baseName + QStringLiteral(".htm");
        // The page is saved after all its pictures, so a page that exists does not refer to
        // pictures still to be written.
        saveWhole(path, page);
        return path;
    } catch (...) {
        // Nothing half-written: the pictures of a page that was not written go too.
        for (const QString &p : written)
            QFile::remove(p);
        // Passes on the original exception, whether it came from saving or from the picture
        // source. The folder itself stays.
        throw;
    }
}

} // namespace reports::archive
