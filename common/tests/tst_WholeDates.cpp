// Typing whole dates into every kind of date field while it keeps the focus: each whole date
// typed replaces the one before.
#include "common/widgets/GridKit.h"
#include "common/widgets/WholeDates.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A field of one kind on a window of its own: `start` gives it the focus with `first` shown
// (the cursor where a click at the end leaves it), `shown` reads what it holds as the window
// would take it.
struct Field
{
    std::unique_ptr<QWidget> window;
    std::function<void(const QString &first)> start;
    std::function<QString()> shown;
};
using MakeField = std::function<Field()>;

void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

Field dateEdit()
{
    Field f;
    f.window = std::make_unique<QWidget>();
    auto *lay = new QVBoxLayout(f.window.get());
    auto *e = new QDateEdit(QDate(2026, 3, 17), f.window.get());
    e->setDisplayFormat(u"dd.MM.yyyy"_s);
    e->setCalendarPopup(true);
    common::typeWholeDates(e);
    lay->addWidget(e);
    lay->addWidget(new QLineEdit(f.window.get()));
    f.start = [e](const QString &first) {
        e->setFocus();
        QTest::keyClicks(e, first);
    };
    f.shown = [e] { return e->date().toString(u"dd.MM.yyyy"_s); };
    return f;
}

Field masked(const QString &mask)
{
    Field f;
    f.window = std::make_unique<QWidget>();
    auto *lay = new QVBoxLayout(f.window.get());
    auto *e = new QLineEdit(f.window.get());
    e->setInputMask(mask);
    common::typeWholeDates(e);
    lay->addWidget(e);
    f.start = [e](const QString &first) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, first);
    };
    f.shown = [e] { return e->text(); };
    return f;
}

// The grid's date cell: the editor opened by typing, the value stored as the editor closes.
Field gridCell()
{
    Field f;
    auto *view = new QTableView;
    f.window.reset(view);
    auto *model = new QStandardItemModel(1, 1, view);
    model->setData(model->index(0, 0), QDate(2026, 3, 17));
    view->setModel(model);
    view->setItemDelegate(new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date, view));
    view->setEditTriggers(QAbstractItemView::AnyKeyPressed);
    view->setCurrentIndex(model->index(0, 0));
    f.start = [view](const QString &first) {
        view->setFocus();
        QTest::keyClicks(view, first.left(1));   // opens the editor
        QTest::keyClicks(QApplication::focusWidget(), first.mid(1));
    };
    f.shown = [view, model] {
        if (auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
            view->itemDelegate()->setModelData(editor, model, model->index(0, 0));
        return model->data(model->index(0, 0)).toDate().toString(u"dd.MM.yyyy"_s);
    };
    return f;
}

} // namespace

class TstWholeDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each text of `typed` in turn into the focused field (End pressed before the second when
    // `endKey`): the field holds the last.
    void eachWholeDateReplacesTheLast_data()
    {
        QTest::addColumn<MakeField>("make");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("endKey");
        QTest::addColumn<QString>("expected");
        const QList<QPair<const char *, MakeField>> kinds{
            {"date edit", &dateEdit},
            {"masked date", [] { return masked(u"99.99.9999;_"_s); }},
            {"grid date cell", &gridCell},
        };
        for (const auto &[kind, make] : kinds) {
            QTest::addRow("%s, with dots", kind) << make << QStringList{u"01.12.2026"_s, u"05.12.2026"_s} << false
                                                 << u"05.12.2026"_s;
            QTest::addRow("%s, digits only", kind) << make << QStringList{u"01122026"_s, u"05122026"_s} << false
                                                   << u"05.12.2026"_s;
            QTest::addRow("%s, End, then typed over", kind) << make << QStringList{u"01.12.2026"_s, u"20.11.2025"_s}
                                                            << true << u"20.11.2025"_s;
            QTest::addRow("%s, three times", kind)
                << make << QStringList{u"01.12.2026"_s, u"05.12.2026"_s, u"07.01.2027"_s} << false << u"07.01.2027"_s;
        }
        QTest::newRow("masked date-time") << MakeField([] { return masked(u"99.99.9999 99:99;_"_s); })
                                          << QStringList{u"01.12.2026 08:00"_s, u"05.12.2026 17:30"_s} << false
                                          << u"05.12.2026 17:30"_s;
    }
    void eachWholeDateReplacesTheLast()
    {
        QFETCH(MakeField, make);
        QFETCH(QStringList, typed);
        QFETCH(bool, endKey);
        QFETCH(QString, expected);
        Field f = make();
        showActive(f.window.get());
        f.start(typed.first());
        QWidget *typing = QApplication::focusWidget();
        QVERIFY(typing);
        if (endKey)
            QTest::keyClick(typing, Qt::Key_End);
        for (const QString &t : typed.mid(1))
            QTest::keyClicks(typing, t);
        QCOMPARE(f.shown(), expected);
    }

    // A whole date typed, a click inside the field that keeps the focus (on the day, the month,
    // the year or past the end), another whole date typed: the field holds the second.
    void wholeDateAfterAClickInTheField_data()
    {
        QTest::addColumn<MakeField>("make");
        QTest::addColumn<double>("at");   // where the click falls, as a share of the text's width
        const QList<QPair<const char *, MakeField>> kinds{
            {"date edit", &dateEdit},
            {"masked date", [] { return masked(u"99.99.9999;_"_s); }},
            {"grid date cell", &gridCell},
        };
        for (const auto &[kind, make] : kinds) {
            QTest::addRow("%s, on the day", kind) << make << 0.05;
            QTest::addRow("%s, on the month", kind) << make << 0.35;
            QTest::addRow("%s, on the year", kind) << make << 0.75;
            QTest::addRow("%s, past the end", kind) << make << 1.5;
        }
    }
    void wholeDateAfterAClickInTheField()
    {
        QFETCH(MakeField, make);
        QFETCH(double, at);
        Field f = make();
        showActive(f.window.get());
        f.start(u"01.12.2026"_s);
        QWidget *typing = QApplication::focusWidget();
        QVERIFY(typing);
        auto *line = qobject_cast<QLineEdit *>(typing);
        if (!line)
            line = typing->findChild<QLineEdit *>();
        QVERIFY(line);
        const int textWidth = line->fontMetrics().horizontalAdvance(u"01.12.2026"_s);
        const int x = qMin(line->width() - 2, 4 + int(textWidth * at));
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(x, line->height() / 2));
        QCOMPARE(QApplication::focusWidget(), typing);
        QTest::keyClicks(typing, u"05.12.2026"_s);
        QCOMPARE(f.shown(), u"05.12.2026"_s);
        // And once more, digits only, after a click on the day.
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(5, line->height() / 2));
        QTest::keyClicks(typing, u"07012027"_s);
        QCOMPARE(f.shown(), u"07.01.2027"_s);
    }
};

QTEST_MAIN(TstWholeDates)
#include "tst_WholeDates.moc"
