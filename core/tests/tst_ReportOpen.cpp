/*
 * Checks how a saved report is handed to the desktop's spreadsheet program and what the user is
 * told when that fails. The opening tests put a message script and an opener script in place
 * before calling core::openReport, then read from them what was opened and what was shown. The
 * naming test replaces the desktop's configuration with a small temporary tree and compares the
 * program name and the two messages built from it.
 */
#include "common/Workbook.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"

using namespace Qt::StringLiterals;

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestReportOpen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensTheSavedReport()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Отчет.xlsx"));
        common::Workbook wb;
        wb.save(file);
        core::MessageScript messages;
        core::ReportOpenScript opener;
        QVERIFY(core::openReport(file, QStringLiteral("Не удается вызвать MS Excel!")));
        QCOMPARE(opener.opened(), QStringList{file});
        QVERIFY(messages.shown().isEmpty());
    }

    void noProgramShowsTheReportsText_data()
    {
        QTest::addColumn<int>("kind");
        // The kind travels as an int, which the data table and QCOMPARE can hold and print; it is
        // cast back at the call.
        QTest::newRow("information") << int(core::MessageKind::Information);
        QTest::newRow("error") << int(core::MessageKind::Error);
    }
    void noProgramShowsTheReportsText()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Отчет.xlsx"));
        common::Workbook wb;
        wb.save(file);
        core::MessageScript messages;
        // With false the launch fails, so the caller's own text must appear once, with the
        // caller's kind.
        core::ReportOpenScript opener(false);
        QVERIFY(!core::openReport(file, QStringLiteral("Нет связи с MS Excel!"), core::MessageKind(kind)));
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(int(messages.shown().first().kind), kind);
        QCOMPARE(messages.shown().first().text, QStringLiteral("Нет связи с MS Excel!"));
        // A failed launch must leave the report on disk, as the user can still open it by hand.
        QVERIFY(QFile::exists(file));
    }

    // The desktop's program is named from its lists of default applications for .xlsx, else
    // from its cache of what is installed; a default whose entry is missing is passed over.
    void spreadsheetProgramNamed_data()
    {
        QTest::addColumn<QString>("config");   // ~/.config/mimeapps.list
        QTest::addColumn<QString>("cache");    // applications/mimeinfo.cache
        QTest::addColumn<QString>("name");
        const QString calc = u"[Default Applications]\napplication/vnd.openxmlformats-officedocument.spreadsheetml.sheet=calc.desktop\n"_s;
        // No gone.desktop is ever written, so the search must step past it to gnumeric.desktop.
        const QString gone = u"[Default Applications]\napplication/vnd.openxmlformats-officedocument.spreadsheetml.sheet=gone.desktop;gnumeric.desktop\n"_s;
        // Both programs are installed here, so Gnumeric is expected because it stands first in the
        // list.
        const QString cached = u"[MIME Cache]\ntext/plain=vim.desktop\napplication/vnd.openxmlformats-officedocument.spreadsheetml.sheet=gnumeric.desktop;calc.desktop\n"_s;
        QTest::newRow("default, Russian name") << calc << QString() << u"Табличный процессор Calc"_s;
        QTest::newRow("default missing, next one") << gone << QString() << u"Gnumeric"_s;
        QTest::newRow("no default, cache") << QString() << cached << u"Gnumeric"_s;
        QTest::newRow("none") << QString() << u"[MIME Cache]\ntext/plain=vim.desktop\n"_s << QString();
    }
    void spreadsheetProgramNamed()
    {
        QFETCH(QString, config);
        QFETCH(QString, cache);
        QFETCH(QString, name);
        QTemporaryDir home;
        auto write = [&](const QString &rel, const QString &text) {
            QVERIFY(QDir(home.path()).mkpath(QFileInfo(rel).path()));
            QFile f(home.filePath(rel));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
        };
        // The action section has a Name[ru] of its own; a reader that ignored section borders
        // could return "Новый" as the program's name.
        write(u"data/applications/calc.desktop"_s,
              u"[Desktop Entry]\nType=Application\nName=LibreOffice Calc\nName[ru]=Табличный процессор Calc\n"
              "[Desktop Action New]\nName[ru]=Новый\n"_s);
        // Without a Name[ru], the plain Name has to serve.
        write(u"data/applications/gnumeric.desktop"_s, u"[Desktop Entry]\nName=Gnumeric\n"_s);
        // An empty column means the file is absent, not present and empty.
        if (!config.isEmpty())
            write(u"config/mimeapps.list"_s, config);
        if (!cache.isEmpty())
            write(u"data/applications/mimeinfo.cache"_s, cache);
        // The two DIRS variables are replaced as well, with folders that are never created;
        // otherwise the machine's own installed programs could answer.
        const QByteArray keys[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"};
        QByteArray saved[4];
        for (int i = 0; i < 4; ++i)
            saved[i] = qgetenv(keys[i].constData());
        qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", home.filePath(u"noconfig"_s).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", home.filePath(u"nodata"_s).toLocal8Bit());
        // All three results are taken while the temporary tree is in force and compared only after
        // the environment is put back, because a failing QCOMPARE leaves the function at once.
        const QString program = core::spreadsheetProgram();
        const QString cannot = core::cannotCallSpreadsheet();
        const QString saved1 = core::savedNotOpened(u"Бланк"_s, u"/tmp/Бланк.xlsx"_s);
        for (int i = 0; i < 4; ++i)
            qputenv(keys[i].constData(), saved[i]);
        QCOMPARE(program, name);
        if (name.isEmpty()) {
            QCOMPARE(cannot, u"Не удается вызвать программу электронных таблиц!"_s);
            QCOMPARE(saved1, u"Бланк сохранен в файле /tmp/Бланк.xlsx.\nОткройте его программой электронных таблиц: сам он не открылся."_s);
        } else {
            QCOMPARE(cannot, u"Не удается вызвать "_s + name + u'!');
            QCOMPARE(saved1, u"Бланк сохранен в файле /tmp/Бланк.xlsx.\nОткройте его в "_s + name + u": сам он не открылся."_s);
        }
    }

    void missingFileIsNotOpened()
    {
        core::MessageScript messages;
        core::ReportOpenScript opener;
        // The opener would succeed here, so the refusal comes from the missing file alone, before
        // any launch is tried.
        QVERIFY(!core::openReport(QStringLiteral("/nonexistent/Отчет.xlsx"), QStringLiteral("Не удается вызвать MS Excel!")));
        QVERIFY(opener.opened().isEmpty());
        QCOMPARE(messages.shown().size(), 1);
    }
};

QTEST_MAIN(TestReportOpen)
#include "tst_ReportOpen.moc"
