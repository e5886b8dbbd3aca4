// A date emptied on purpose in the windows that keep dates: stored empty where its column may be
// empty (a period still open, a birth date not known), refused where the date is required; a key
// taken back by Backspace gives back the date held. Each case is saved through the real window
// with its keys and read back from the database.
#include "common/Clock.h"
#include "common/widgets/Messages.h"
#include "core/DateEdit.h"
#include "core/tests/GlobalsGuard.h"
#include "core/tests/OfficeFixture.h"
#include "db/DataSet.h"
#include "personnel/CatalogueWindow.h"
#include "personnel/TFHistBrig.h"
#include "personnel/TFNewHist.h"
#include "personnel/TFUserCard.h"
#include "personnel/TFViewHist.h"
#include "schedules/TFCliToBr.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Takes one date away with real key presses in a real window, saves, and compares the database
// column and the messages shown with what that column allows. A data row names the window, the
// date field, the query that reads the column back, the seeded value and the way of deleting. For
// each row seed fills the database, openWindow brings up the window on the seeded record, takeAway
// presses the keys, and the test saves through the grid or the save button. The held values in the
// data table must agree with seed, and the clock is fixed around every row.
QDateTime at(int y, int m, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi));
}

// Employee 1 of department 10 (job 20), with a card and its history, born 29.11.1970, his
// passport of 01.06.2000, his card issued 15.01.2024 and valid until 31.12.2025; one service
// period 01.01.2024-30.06.2024. Employee 2, in department 10 since 2024, a member of brigade 1
// from 01.02.2024 to 31.05.2024. Department 10 made 01.01.2010, to be abolished 31.12.2030;
// job 20 from 01.03.2015 to 30.06.2029.
void seed(core::tests::Office &o)
{
    o.exec(u"insert into DEPARTMENT (CODE, NAME, DATE_START, DATE_END) values (10, 'Цех', :pS, :pE)"_qs,
           {{u"pS"_qs, at(2010, 1, 1)}, {u"pE"_qs, at(2030, 12, 31)}});
    o.exec(u"insert into PROFESSION (PROFESSION_ID, NAME, DATE_START, DATE_END) values (20, 'Токарь', :pS, :pE)"_qs,
           {{u"pS"_qs, at(2015, 3, 1)}, {u"pE"_qs, at(2029, 6, 30)}});
    o.exec(u"insert into CLITAB (N, CODE, NUM_KD, LEVEL_KD, F_NAME, CLI_KIND) values (100, 6699, '1A2B', 5, 'Петров', 1)"_qs);
    // The expiry carries a time, 18:00, and is compared whole, so a save that kept only the day
    // would fail.
    o.exec(u"insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (100, :pE)"_qs, {{u"pE"_qs, at(2025, 12, 31, 18, 0)}});
    o.exec(u"insert into PERSONNEL (USER_ID, INDICATION, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID, PROFESSION_ID, TABN, "
           u"CLI_KIND, CLI_N, CARD_STS, VIP, DATE_BRS, P_ISSUEDAY, GETTINGDATE) values (1, '1', 'Петров', 'Иван', "
           u"'Петрович', 10, 20, '77', 1, 100, 1, '0', :pB, :pP, :pG)"_qs,
           {{u"pB"_qs, at(1970, 11, 29)}, {u"pP"_qs, at(2000, 6, 1)}, {u"pG"_qs, at(2024, 1, 15)}});
    o.exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DATE_END, DEPARTMENT_ID, PROFESSION_ID) "
           u"values (1, 1, :pS, :pE, 10, 20)"_qs,
           {{u"pS"_qs, at(2024, 1, 1)}, {u"pE"_qs, at(2024, 6, 30)}});
    o.exec(u"insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, DATE_END, CARD_STS) "
           u"values (1, 1, 100, :pS, :pE, 1)"_qs,
           {{u"pS"_qs, at(2024, 1, 15, 10, 0)}, {u"pE"_qs, at(2024, 3, 15, 12, 30)}});
    o.exec(u"insert into PERSONNEL (USER_ID, INDICATION, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID, PROFESSION_ID, TABN, "
           u"CLI_KIND, CARD_STS, VIP) values (2, '1', 'Сидоров', 'Пётр', 'Ильич', 10, 20, '78', 1, 0, '0')"_qs);
    // DATE_END is not given, so this period is open, unlike the one of employee 1.
    o.exec(u"insert into PERS_HISTORY (CODE, USER_ID, DATE_START, DEPARTMENT_ID, PROFESSION_ID) "
           u"values (2, 2, :pS, 10, 20)"_qs,
           {{u"pS"_qs, at(2024, 1, 1)}});
    o.exec(u"insert into BRIGTAB (CODE, KOD, NAIM, COD_DEP) values (1, 'Б1', 'Первая', 10)"_qs);
    o.exec(u"insert into CLI_IN_BRIG (CODE, COD_BRIG, USER_ID, DATE_START, DATE_END) values (1, 1, 2, :pS, :pE)"_qs,
           {{u"pS"_qs, at(2024, 2, 1)}, {u"pE"_qs, at(2024, 5, 31)}});
    // Moves the generators past the codes 1 and 2 written by hand above, so a code drawn from them
    // later does not repeat a seeded key.
    o.exec(u"set generator GEN_HISTORY to 10"_qs);
    o.exec(u"set generator CLI_GEN_BRIG to 10"_qs);
    o.exec(u"set generator GEN_HIST_PCARD to 10"_qs);
}

// One window open on the seeded rows: either a grid whose current row is the one of the case, or
// a form whose date fields are found by name and which "Записать" saves.
struct Open
{
    // The only owner here: grid, ds and save are plain pointers taken from the window and are to
    // be used only while it lives. A grid window sets grid and ds together, the card sets save
    // alone, and the test picks its path by whether grid is null.
    std::unique_ptr<QWidget> window;
    QTableView *grid = nullptr;
    db::DataSet *ds = nullptr;
    QPushButton *save = nullptr;
};

// Builds the window by its Russian name and puts it on the seeded record, without showing it. An
// unknown name or an employee that does not load gives an Open with a null window, which the test
// checks before anything else.
Open openWindow(const QString &name)
{
    Open w;
    if (name == u"Личная карточка") {
        auto c = std::make_unique<TFUserCard>();
        if (!c->loadEmployee(1))
            return {};
        c->ManualCreate();
        w.save = c->BBSave;
        w.window = std::move(c);
    } else if (name == u"Перемещения по службе") {
        auto h = std::make_unique<TFNewHist>();
        h->UID = 1;
        h->CliN = 100;
        h->CD = 10;
        h->CJ = 20;
        h->CTp = 1;
        h->FormShow();
        // The grid and dataset pointers are read before the move, since h is null after it; the
        // comma operator keeps that order.
        w.grid = h->DBGrid1, w.ds = h->QHist, w.window = std::move(h);
    } else if (name == u"Перемещения по бригадам") {
        auto h = std::make_unique<TFHistBrig>();
        h->openFor(2, u"Сидоров Пётр Ильич"_qs);
        w.grid = h->DBGrid1, w.ds = h->QWork, w.window = std::move(h);
    } else if (name == u"Состав бригады") {
        auto b = std::make_unique<TFCliToBr>();
        b->setDepartment(10);
        b->setBrigade(1);
        b->ChNow->setChecked(false);
        // Called by hand after the department, the brigade and the check box have been given the
        // values of the case.
        b->ComboBrigChange();
        // Clears a maximised, minimised or full-screen state before the window is shown.
        b->setWindowState(Qt::WindowNoState);
        w.grid = b->DBGridBrig, w.ds = b->QBrig, w.window = std::move(b);
    } else if (name == u"История карт сотрудника") {
        auto h = std::make_unique<TFViewHist>();
        h->openFor(1);
        w.grid = h->DBGrid1, w.ds = h->QViewHist, w.window = std::move(h);
    } else if (name == u"Справочник подразделений") {
        auto d = std::make_unique<TFSprDep>();
        // Makes the seeded row current; the test later edits whatever row currentRow() gives.
        d->QDep->locate(u"CODE"_qs, 10);
        w.grid = d->DBGrid1, w.ds = d->QDep, w.window = std::move(d);
    } else if (name == u"Справочник должностей") {
        auto j = std::make_unique<TFSprJob>();
        j->QJob->locate(u"PROFESSION_ID"_qs, 20);
        w.grid = j->DBGrid1, w.ds = j->QJob, w.window = std::move(j);
    }
    return w;
}

// How the date is taken away.
enum class Way {
    DeletedWhole,      // Ctrl+A, Delete
    EveryPartDeleted,  // each part selected from its first position, Delete
    TakenBack,         // Ctrl+A, a digit, Backspace twice: the date held again
};

// The runs of digits of a date shown ("29.11.1970": 0-2, 3-5, 6-10): the parts.
QList<QPair<int, int>> parts(const QString &shown)
{
    // Pairs of start and length, not start and end: "29.11.1970" gives (0,2), (3,2), (6,4), and a
    // time after the date adds its own pairs.
    QList<QPair<int, int>> out;
    for (int i = 0; i < shown.size(); ++i) {
        if (!shown[i].isDigit())
            continue;
        int j = i;
        while (j < shown.size() && shown[j].isDigit())
            ++j;
        out.append({i, j - i});
        // j stands on the separator or at the end, and the loop's ++i steps over it: after the
        // pair (0,2) the search goes on from 3.
        i = j;
    }
    return out;
}

void takeAway(QLineEdit *field, Way way)
{
    switch (way) {
    case Way::DeletedWhole:
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        break;
    case Way::EveryPartDeleted:
        // The parts are taken once, from the text before the first Delete. Their positions stay
        // right because a masked field keeps its length and shows blanks where digits were.
        for (const auto &[start, width] : parts(field->displayText())) {
            field->setCursorPosition(start);   // a click at the part's start
            // Shift+Right once for each digit selects just this part, two steps for a day and four
            // for a year, and leaves the separators out.
            for (int k = 0; k < width; ++k)
                QTest::keyClick(field, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClick(field, Qt::Key_Delete);
        }
        break;
    case Way::TakenBack:
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        // The digit replaces the whole selection. The first Backspace takes that digit back and
        // the second is pressed on a field already without digits; after both the date held must
        // be shown again.
        QTest::keyClick(field, Qt::Key_1);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Backspace);
        break;
    }
}

} // namespace

// The guard is an optional because one test object serves all the data rows: init builds a new
// guard before each row and cleanup destroys it after, also when the row has failed.
class TstEmptyDates : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;

private Q_SLOTS:
    void init()
    {
        m_globals.emplace();
        // A fixed moment keeps the result independent of the day of the run. It lies after the
        // seeded periods that have ended and before the card's expiry of 31.12.2025.
        common::setFixedNow(QDateTime(QDate(2024, 9, 2), QTime(10, 0)));
    }
    void cleanup()
    {
        m_globals.reset();
        // An invalid date replaces the fixed moment, so it does not outlast the row.
        common::setFixedNow(QDateTime());
    }
    void dateTakenAway_data();
    void dateTakenAway();
};

// Crosses 16 date fields with the three ways of deleting, 48 rows in all. A new field needs one
// entry in the table, with the value seed stores for it.
void TstEmptyDates::dateTakenAway_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");      // a grid's column, or a form's date field by name
    QTest::addColumn<QString>("stored");     // the column read back
    QTest::addColumn<QDateTime>("held");
    QTest::addColumn<bool>("mayBeEmpty");
    // Way travels as an int, so the enum needs no metatype of its own, and is cast back in the
    // test.
    QTest::addColumn<int>("way");

    struct Field
    {
        const char16_t *window, *field, *stored;
        // Compared as a full date and time, so it must repeat the seeded hours and minutes too,
        // such as 12:30 for the end of the card history.
        QDateTime held;
        bool mayBeEmpty;
    };
    const Field fields[] = {
        // Dates that may be empty.
        {u"Перемещения по службе", u"DATE_END", u"select DATE_END from PERS_HISTORY where CODE = 1", at(2024, 6, 30), true},
        {u"Перемещения по бригадам", u"DATE_END", u"select DATE_END from CLI_IN_BRIG where CODE = 1", at(2024, 5, 31), true},
        {u"Состав бригады", u"DATE_END", u"select DATE_END from CLI_IN_BRIG where CODE = 1", at(2024, 5, 31), true},
        {u"История карт сотрудника", u"DATE_END", u"select DATE_END from HIST_PCARD where HIST_ID = 1",
         at(2024, 3, 15, 12, 30), true},
        {u"Справочник подразделений", u"DATE_START", u"select DATE_START from DEPARTMENT where CODE = 10",
         at(2010, 1, 1), true},
        {u"Справочник подразделений", u"DATE_END", u"select DATE_END from DEPARTMENT where CODE = 10",
         at(2030, 12, 31), true},
        {u"Справочник должностей", u"DATE_START", u"select DATE_START from PROFESSION where PROFESSION_ID = 20",
         at(2015, 3, 1), true},
        {u"Справочник должностей", u"DATE_END", u"select DATE_END from PROFESSION where PROFESSION_ID = 20",
         at(2029, 6, 30), true},
        {u"Личная карточка", u"DEBrs", u"select DATE_BRS from PERSONNEL where USER_ID = 1", at(1970, 11, 29), true},
        {u"Личная карточка", u"DEIsDat", u"select P_ISSUEDAY from PERSONNEL where USER_ID = 1", at(2000, 6, 1), true},
        {u"Личная карточка", u"DEGet", u"select GETTINGDATE from PERSONNEL where USER_ID = 1", at(2024, 1, 15), true},
        // Dates required.
        {u"Перемещения по службе", u"DATE_START", u"select DATE_START from PERS_HISTORY where CODE = 1",
         at(2024, 1, 1), false},
        {u"Перемещения по бригадам", u"DATE_START", u"select DATE_START from CLI_IN_BRIG where CODE = 1",
         at(2024, 2, 1), false},
        {u"Состав бригады", u"DATE_START", u"select DATE_START from CLI_IN_BRIG where CODE = 1", at(2024, 2, 1), false},
        {u"История карт сотрудника", u"DATE_START", u"select DATE_START from HIST_PCARD where HIST_ID = 1",
         at(2024, 1, 15, 10, 0), false},
        {u"Личная карточка", u"DEExp", u"select EXPDATETIME from CLI_EXPIRE where CLI_N = 100", at(2025, 12, 31, 18, 0),
         false},
    };
    const QList<QPair<Way, const char *>> ways{{Way::DeletedWhole, "deleted whole"},
                                               {Way::EveryPartDeleted, "every part deleted"},
                                               {Way::TakenBack, "taken back by Backspace"}};
    for (const Field &f : fields)
        for (const auto &[way, wayName] : ways)
            QTest::addRow("%s %s, %s", qPrintable(QString::fromUtf16(f.window)), qPrintable(QString::fromUtf16(f.field)),
                          wayName)
                << QString::fromUtf16(f.window) << QString::fromUtf16(f.field) << QString::fromUtf16(f.stored) << f.held
                << f.mayBeEmpty << int(way);
}

void TstEmptyDates::dateTakenAway()
{
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QDateTime, held);
    QFETCH(bool, mayBeEmpty);
    QFETCH(int, way);
    core::tests::Office o;
    seed(o);
    // Proves that the query reads the seeded column before a key is pressed; otherwise a wrong
    // query could pass for a date that was kept.
    QCOMPARE(o.scalar(stored).toDateTime(), held);
    // Stands before the window is opened, so that messages shown on opening count as well: the
    // comparisons below take the whole list of texts.
    core::MessageScript script;
    // Declared after the database and the message script, so it is destroyed first and the window
    // closes while both still exist.
    Open w = openWindow(window);
    QVERIFY(w.window);
    w.window->show();
    QApplication::setActiveWindow(w.window.get());
    // focusWidget() gives nothing useful until the window is active, and the steps below find the
    // cell editor through it.
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));

    QLineEdit *date = nullptr;
    if (w.grid) {
        QVERIFY(w.ds->currentRow() >= 0);
        w.grid->setFocus();
        // The dataset serves as the grid's model, so its row and field index name the cell
        // directly. F2 then opens the editor in that cell.
        w.grid->setCurrentIndex(w.ds->index(w.ds->currentRow(), w.ds->fieldIndex(field)));
        QTest::keyClick(w.grid, Qt::Key_F2);
        date = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        // The focused widget must be a line edit, lie inside the grid and have an input mask; this
        // rules out a focus left elsewhere and a plain text editor.
        QVERIFY(date && w.grid->isAncestorOf(date) && !date->inputMask().isEmpty());
    } else {
        // The card's date fields are found by object name, which is why the data rows carry names
        // such as DEBrs.
        date = w.window->findChild<core::DateEdit *>(field);
        QVERIFY(date);
        date->setFocus(Qt::TabFocusReason);
    }
    const QString shown = date->displayText();
    // Only the beginning is compared, because a field may show a time after the date, as for
    // 15.03.2024 12:30.
    QVERIFY2(shown.startsWith(held.toString(u"dd.MM.yyyy"_qs)), qPrintable(shown));

    takeAway(date, Way(way));
    // Checked before saving, so a failure in the keys is told apart from one in the save. An
    // emptied field may still show its separators, hence the search for digits and not for an
    // empty text.
    if (Way(way) == Way::TakenBack)
        QCOMPARE(date->displayText(), shown);
    else
        QVERIFY2(!date->displayText().contains(QRegularExpression(u"\\d"_qs)), qPrintable(date->displayText()));

    // Saved as a person saves: the cell left with Tab (a date deleted whole) or Enter, Enter in
    // the cell Tab went on to, then Enter in the grid; "Записать" on the card.
    if (w.grid) {
        // Both ways of leaving a cell are covered: Tab after a whole deletion, Enter after the
        // other two.
        QTest::keyClick(date, Way(way) == Way::DeletedWhole ? Qt::Key_Tab : Qt::Key_Return);
        QCoreApplication::processEvents();
        QWidget *next = QApplication::focusWidget();
        // Tab may have opened an editor in the next cell. Enter closes that one too, while the
        // grid itself or a widget outside it gets no key here.
        if (next && next != date && next != w.grid && w.grid->isAncestorOf(next))
            QTest::keyClick(next, Qt::Key_Return);
        // Waits until no editor inside the grid has the focus, so the next Enter reaches the grid
        // and not a cell.
        QTRY_VERIFY(!w.grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w.grid);
        QCoreApplication::processEvents();
        // The row is posted by Enter only if it is still being edited; in Browse there is nothing
        // left to save.
        if (w.ds->state() != db::DataSet::State::Browse)
            QTest::keyClick(w.grid, Qt::Key_Return);
        QCoreApplication::processEvents();
    } else {
        QTest::mouseClick(w.save, Qt::LeftButton);
    }

    // Read by a query and not from the window's dataset, which could show a value that was never
    // stored.
    const QVariant now = o.scalar(stored);
    const bool emptied = Way(way) != Way::TakenBack;
    // The card reports a successful save and a grid says nothing, so for a grid the expected list
    // of messages is empty.
    const QStringList saved = w.grid ? QStringList() : QStringList{u"Запись выполнена."_qs};
    if (emptied && mayBeEmpty) {
        // The column must hold a real null; a substitute date written for the empty field would
        // fail here.
        QVERIFY2(now.isNull(), qPrintable(now.toString()));
        QCOMPARE(script.texts(), saved);
    } else if (emptied) {
        // Refused as any date that is no date, in the cell's words; the row keeps its date.
        QCOMPARE(now.toDateTime(), held);
        const QString title = w.grid ? w.ds->headerData(w.ds->fieldIndex(field), Qt::Horizontal).toString() : QString();
        // The grid's refusal quotes the column heading, taken from the dataset so that the test
        // follows a renamed column; the card's refusal names no field.
        const QString refusal = w.grid ? u"Введите дату в поле \""_qs + title + u"\"."_qs : u"Введите дату."_qs;
        QVERIFY2(!script.texts().isEmpty(), "no refusal");
        // Only the first text is compared, since a later Enter on the same refused date may bring
        // up another message.
        QCOMPARE(script.texts().first(), refusal);
        // Drops the edit that was refused, so the window is not destroyed with a row still being
        // changed. The card has no dataset here.
        if (w.ds)
            w.ds->cancel();
    } else {
        // A date taken back must be stored with its time unchanged, and the card still reports its
        // save.
        QCOMPARE(now.toDateTime(), held);
        QCOMPARE(script.texts(), saved);
    }
}

QTEST_MAIN(TstEmptyDates)
#include "tst_empty_dates.moc"
