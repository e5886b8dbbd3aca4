#include "common/Workbook.h"
#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"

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
        core::ReportOpenScript opener(false);
        QVERIFY(!core::openReport(file, QStringLiteral("Нет связи с MS Excel!"), core::MessageKind(kind)));
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(int(messages.shown().first().kind), kind);
        QCOMPARE(messages.shown().first().text, QStringLiteral("Нет связи с MS Excel!"));
        QVERIFY(QFile::exists(file));
    }

    void missingFileIsNotOpened()
    {
        core::MessageScript messages;
        core::ReportOpenScript opener;
        QVERIFY(!core::openReport(QStringLiteral("/nonexistent/Отчет.xlsx"), QStringLiteral("Не удается вызвать MS Excel!")));
        QVERIFY(opener.opened().isEmpty());
        QCOMPARE(messages.shown().size(), 1);
    }
};

QTEST_MAIN(TestReportOpen)
#include "tst_ReportOpen.moc"
