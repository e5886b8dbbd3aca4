// Layouts of the office windows: every column title of a grid can be read whole.
#include "core/TFMobTerm.h"
#include "db/DataSet.h"
#include "OfficeFixture.h"

#include <QHeaderView>
#include <QTableView>
#include <QtTest>

using core::tests::Office;

class TstOfficeLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void terminalTitlesShownWhole();
};

void TstOfficeLayout::terminalTitlesShownWhole()
{
    Office o;
    TFMobTerm w;
    w.show();
    QCoreApplication::processEvents();
    QHeaderView *header = w.DBGrid->horizontalHeader();
    for (const QString &name : {u"COMP"_qs, u"NAIM"_qs, u"CONFIRM"_qs}) {
        const int c = w.QTerm->fieldIndex(name);
        QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(name));
        QVERIFY2(header->sectionViewportPosition(c) + header->sectionSize(c) <= header->viewport()->width(),
                 qPrintable(name));
    }
}

QTEST_MAIN(TstOfficeLayout)
#include "tst_office_layout.moc"
