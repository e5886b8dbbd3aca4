// Actions over a date typed in part, in every window of the office program that has a date or
// time field (those the main menu and the tool bar open, the main window's own items, and the
// schedule builder, the date of a change and the dismissal date, opened from within others), as
// the program runs them. Every message stands as a modal box over its window while it is told, so what happens
// behind a real box happens here too.
//
// In each date or time field (a date edit, a masked date field, a grid's open date or time
// cell) a date typed in part ("05.1_.2026", "9_:00"), then one refused ("31.02.2027",
// "25:00"), and then each action of the window: its buttons, its menu items, its keys, Esc and
// its close button. An action that leaves the window ("Выход", "Отмена", Esc, the close button)
// closes it without a refusal; any other refuses once, the window stays with the text shown and
// the focus in the field. No action brings more than one box, the program stays up, and nothing
// is stored. And a whole date, Tab, a whole date: the focus goes on to the next field, and where
// that is a date field too, each field holds its own date.
#include "common/Clock.h"
#include "core/DbNavigator.h"
#include "core/KorvApplication.h"
#include "core/TFFactors.h"
#include "core/WindowRegistry.h"
#include "core/tests/GlobalsGuard.h"
#include "core/tests/OfficeFixture.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/SampleData.h"
#include "db/Transaction.h"
#include "personnel/TFFireDT.h"
#include "personnel/Windows.h"
#include "reports/Windows.h"
#include "schedules/DepTreePanel.h"
#include "schedules/DeviationBrowser.h"
#include "schedules/TFDatIzm.h"
#include "schedules/TFNewGr.h"
#include "schedules/TFRepGraphFilter.h"
#include "schedules/Windows.h"
#include "timeacc/Windows.h"

#include "common/widgets/Messages.h"
#include "common/widgets/WholeDates.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDateTimeEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>
#include <QShortcut>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The sample's month: the current one, where the windows open.
QDate sampleMonth()
{
    const QDate today = common::now().date();
    return QDate(today.year(), today.month(), 1);
}

// The windows with a date field that the main window opens itself, and those opened from
// within others.
void registerMoreWindows()
{
    core::registerWindow(u"NPar"_s, core::modalWindow<TFFactors>());
    core::registerWindow(u"NRepGraph"_s, core::modalWindow<TFRepGraphFilter>());
    core::registerWindow(u"FDatIzm"_s, core::modalWindow<TFDatIzm>());
    core::registerWindow(u"FFireDT"_s, core::modalWindow<TFFireDT>());
    // The schedule builder with a month built for the first employee.
    core::registerWindow(u"FNewGr"_s, [](QWidget *owner) {
        TFNewGr w(owner);
        w.NMes = sampleMonth().month();
        w.NY = sampleMonth().year();
        db::Transaction tr(MainDM->pFIBdbUrv, db::TransactionParams::reading());
        w.CdCli = db::Query(MainDM->pFIBdbUrv, tr, u"select min(USER_ID) from PERSONNEL"_s).scalar().toInt();
        tr.commit();
        w.setWindowTitle(u"Построение рабочего графика"_s);
        w.exec();
    });
}

// In a window of deviations (absences, overtime, leave passes), the first employee with records
// of the window's kind: a grid of them is what is typed into.
void chooseEmployeeWithRecords(core::tests::Office &o, QDialog *d)
{
    auto *browser = d->findChild<DeviationBrowser *>();
    if (!browser)
        return;
    QList<int> deps;
    {
        db::Transaction tr(o.tdb.connection(), db::TransactionParams::reading());
        db::Query q(o.tdb.connection(), tr, u"select distinct DEPARTMENT_ID from PERS_HISTORY order by 1"_s);
        q.exec();
        while (q.next())
            deps << q.value(0).toInt();
    }
    QList<QTableView *> records;
    for (QTableView *v : d->findChildren<QTableView *>())
        if (v != browser->DBGridSt && v->isVisible())
            records << v;
    for (int dep : std::as_const(deps)) {
        if (!browser->Tree->selectDep(dep))
            continue;
        for (int r = 0; r < browser->QSotr->recordCount(); ++r) {
            browser->DBGridSt->setCurrentIndex(browser->QSotr->index(r, 1));
            QCoreApplication::processEvents();
            for (QTableView *v : std::as_const(records))
                if (v->model() && v->model()->rowCount() > 0)
                    return;
        }
    }
}

// In the schedule builder, a month built from the last template: its days' times are what is
// typed into.
void buildSchedule(QDialog *d)
{
    auto *b = qobject_cast<TFNewGr *>(d);
    if (!b || b->ComboSh->count() == 0)
        return;
    b->setTemplate(b->ComboSh->itemData(b->ComboSh->count() - 1).toInt());
    b->BBCreateClick();
}

// The date or time fields of a window, found again in each copy of it by their order.
enum class Kind { DateEdit, Masked, Cell };

struct Field
{
    Kind kind = Kind::DateEdit;
    QString name;   // as the sweep names it
    int number = 0;   // among the fields of its kind (a cell: the view's number)
    int column = -1;
    bool time = false;
};

bool isDateMask(const QString &mask)
{
    return mask.startsWith(u"00.00."_s) || mask.startsWith(u"99.99."_s) || mask.startsWith(u"00:00"_s)
        || mask.startsWith(u"99:99"_s);
}

bool typedWhole(const QDateTimeEdit *e)
{
    return e->findChild<QObject *>(u"typeWholeDates"_s, Qt::FindDirectChildrenOnly) != nullptr;
}

bool usable(const QWidget *w)
{
    return w->isVisible() && w->isEnabled();
}

bool inItemView(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

QList<QDateTimeEdit *> dateEdits(QWidget *window)
{
    QList<QDateTimeEdit *> out;
    for (QDateTimeEdit *e : window->findChildren<QDateTimeEdit *>())
        if (typedWhole(e) && !inItemView(e))
            out << e;
    return out;
}

QList<QLineEdit *> maskedFields(QWidget *window)
{
    QList<QLineEdit *> out;
    for (QLineEdit *e : window->findChildren<QLineEdit *>())
        if (isDateMask(e->inputMask()) && !inItemView(e) && !qobject_cast<QDateTimeEdit *>(e->parentWidget()))
            out << e;
    return out;
}

QList<QTableView *> views(QWidget *window)
{
    return window->findChildren<QTableView *>();
}

QString nameOf(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"_s))
            return w->objectName();
    return u"?"_s;
}

// Closes a cell's editor without giving its text to the cell.
void closeCell(QAbstractItemView *view, QWidget *editor)
{
    const QModelIndex idx = view->currentIndex();
    if (QAbstractItemDelegate *d = view->itemDelegateForIndex(idx))
        Q_EMIT d->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// The editor a cell of the view opens, if it is a date or time one (opened: left open).
QWidget *openCell(QTableView *view, int column, int row = 0)
{
    QAbstractItemModel *m = view->model();
    if (!m || m->rowCount() <= row || view->isColumnHidden(column) || view->editTriggers() == QAbstractItemView::NoEditTriggers)
        return nullptr;
    const QModelIndex idx = m->index(row, column);
    if (!(m->flags(idx) & Qt::ItemIsEditable))
        return nullptr;
    if (QWidget *open = view->indexWidget(idx))
        return open;   // still open
    view->setFocus(Qt::OtherFocusReason);
    view->setCurrentIndex(idx);
    view->edit(idx);
    QWidget *editor = view->indexWidget(idx);
    if (!editor)
        return nullptr;
    auto *e = qobject_cast<QDateTimeEdit *>(editor);
    auto *l = qobject_cast<QLineEdit *>(editor);
    if ((e && typedWhole(e)) || (l && isDateMask(l->inputMask())))
        return editor;
    closeCell(view, editor);
    return nullptr;
}

bool isTime(const QWidget *w)
{
    if (auto *e = qobject_cast<const QDateTimeEdit *>(w))
        return !e->displayFormat().contains(u'd');
    if (auto *l = qobject_cast<const QLineEdit *>(w))
        return !l->inputMask().contains(u'.');
    return false;
}

QList<Field> fieldsOf(QWidget *window)
{
    QList<Field> out;
    const QList<QDateTimeEdit *> edits = dateEdits(window);
    for (int i = 0; i < edits.size(); ++i)
        if (usable(edits[i]) && !edits[i]->isReadOnly())
            out << Field{Kind::DateEdit, nameOf(edits[i]), i, -1, isTime(edits[i])};
    const QList<QLineEdit *> masked = maskedFields(window);
    for (int i = 0; i < masked.size(); ++i)
        if (usable(masked[i]) && !masked[i]->isReadOnly())
            out << Field{Kind::Masked, nameOf(masked[i]), i, -1, isTime(masked[i])};
    const QList<QTableView *> vs = views(window);
    for (int v = 0; v < vs.size(); ++v) {
        if (!usable(vs[v]) || !vs[v]->model())
            continue;
        for (int c = 0; c < vs[v]->model()->columnCount(); ++c) {
            QWidget *editor = openCell(vs[v], c);
            if (!editor)
                continue;
            const QString title = vs[v]->model()->headerData(c, Qt::Horizontal).toString().simplified();
            out << Field{Kind::Cell, nameOf(vs[v]) + u"["_s + title + u"]"_s, v, c, isTime(editor)};
            closeCell(vs[v], editor);
        }
    }
    return out;
}

// The field in this copy of the window: the widget typed into (a cell's editor, opened).
QWidget *locate(QWidget *window, const Field &f)
{
    switch (f.kind) {
    case Kind::DateEdit: {
        const auto edits = dateEdits(window);
        return f.number < edits.size() ? edits[f.number] : nullptr;
    }
    case Kind::Masked: {
        const auto masked = maskedFields(window);
        return f.number < masked.size() ? masked[f.number] : nullptr;
    }
    case Kind::Cell: {
        const auto vs = views(window);
        return f.number < vs.size() ? openCell(vs[f.number], f.column) : nullptr;
    }
    }
    return nullptr;
}

QLineEdit *lineOf(QWidget *field)
{
    if (auto *l = qobject_cast<QLineEdit *>(field))
        return l;
    return field->findChild<QLineEdit *>();
}

QString shownIn(QWidget *field)
{
    QLineEdit *l = lineOf(field);
    return l ? l->displayText() : QString();
}

bool hasFocusIn(QWidget *field)
{
    const QWidget *f = QApplication::focusWidget();
    return f && (f == field || field->isAncestorOf(f));
}

// Types `keys` into the field as the person does after reaching it with Tab.
void type(QWidget *field, const QString &keys)
{
    field->setFocus(Qt::TabFocusReason);
    if (auto *l = qobject_cast<QLineEdit *>(field))
        l->selectAll();
    QTest::keyClicks(field, keys);
}

// Takes back every key typed (the field shows what it held), as the person does with Backspace.
void takeBackKeys(QWidget *field)
{
    for (int i = 0; i < 16; ++i)
        QTest::keyClick(field, Qt::Key_Backspace);
}

// One action of the window.
struct Action
{
    QString name;
    bool leaves = false;
    std::function<void(QWidget *window, QWidget *field)> use;
};

bool leavingCaption(QString text)
{
    text.remove(u'&');
    text = text.section(u" - "_s, 0, 0).trimmed();
    return text == u"Выход"_s || text == u"Отмена"_s;
}

void clickMenuItem(QWidget *window, QMenu *menu, QAction *item)
{
    menu->popup(window->mapToGlobal(QPoint(10, 10)));
    if (!QTest::qWaitForWindowExposed(menu))
        return;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

void leafActions(QMenu *menu, QList<std::pair<QMenu *, QAction *>> &out)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        if (a->menu())
            leafActions(a->menu(), out);
        else if (a->isEnabled())
            out.append({menu, a});
    }
}

// The actions of a window as it shows them now, each named so that it is found again in
// another copy of the window.
QList<Action> actionsOf(QWidget *window)
{
    QList<Action> out;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!usable(b) || inItemView(b) || qobject_cast<QTabBar *>(b->parentWidget())
            || qobject_cast<QAbstractSpinBox *>(b->parentWidget()) || b->objectName().startsWith(u"qt_"_s))
            continue;
        const QString caption = b->text().isEmpty() ? b->toolTip() : b->text();
        const QString name = u"button "_s + (b->objectName().isEmpty() ? caption : b->objectName());
        const QString objectName = b->objectName();
        const int number = window->findChildren<QAbstractButton *>().indexOf(b);
        out << Action{name + u" \""_s + caption.simplified() + u"\""_s, leavingCaption(caption),
                      [number](QWidget *w, QWidget *) {
                          const auto all = w->findChildren<QAbstractButton *>();
                          if (number < all.size())
                              QTest::mouseClick(all[number], Qt::LeftButton);
                      }};
    }
    for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
        const auto top = bar->actions();
        for (int t = 0; t < top.size(); ++t) {
            QAction *a = top[t];
            if (!a->isVisible() || !a->isEnabled())
                continue;
            if (!a->menu()) {
                out << Action{u"menu bar \""_s + a->text().trimmed() + u"\""_s, leavingCaption(a->text()),
                              [t](QWidget *w, QWidget *) {
                                  QMenuBar *b = w->findChild<QMenuBar *>();
                                  QTest::mouseClick(b, Qt::LeftButton, {}, b->actionGeometry(b->actions()[t]).center());
                              }};
                continue;
            }
            QList<std::pair<QMenu *, QAction *>> leaves;
            leafActions(a->menu(), leaves);
            for (int i = 0; i < leaves.size(); ++i) {
                const QString text = leaves[i].second->text();
                out << Action{u"menu \""_s + a->text().trimmed() + u" -> "_s + text.trimmed() + u"\""_s,
                              leavingCaption(text), [t, i](QWidget *w, QWidget *) {
                                  QMenuBar *b = w->findChild<QMenuBar *>();
                                  QList<std::pair<QMenu *, QAction *>> items;
                                  leafActions(b->actions()[t]->menu(), items);
                                  if (i < items.size())
                                      clickMenuItem(w, items[i].first, items[i].second);
                              }};
            }
        }
    }
    // The window's keys: its actions' and its shortcuts'.
    QList<QKeySequence> keys;
    for (QAction *a : window->findChildren<QAction *>())
        if (a->isEnabled() && !a->shortcut().isEmpty() && !keys.contains(a->shortcut()))
            keys << a->shortcut();
    for (QShortcut *s : window->findChildren<QShortcut *>())
        if (s->isEnabled() && !s->key().isEmpty() && !keys.contains(s->key()))
            keys << s->key();
    for (const QKeySequence &k : std::as_const(keys)) {
        if (k == QKeySequence(Qt::Key_Escape))
            continue;   // Esc below
        out << Action{u"key "_s + k.toString(), false, [k](QWidget *, QWidget *field) {
                          QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : field;
                          QTest::keySequence(to, k);
                      }};
    }
    out << Action{u"Esc"_s, true, [](QWidget *, QWidget *field) {
                      QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : field;
                      QTest::keyClick(to, Qt::Key_Escape);
                  }};
    out << Action{u"close button"_s, true, [](QWidget *w, QWidget *) { w->close(); }};
    return out;
}

// Everything the database holds, as one fingerprint.
QByteArray fingerprint(core::tests::Office &o)
{
    db::Transaction tr(o.tdb.connection(), db::TransactionParams::reading());
    db::Query tables(o.tdb.connection(), tr,
                     u"select trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                     u"and RDB$VIEW_BLR is null order by 1"_s);
    QStringList names;
    tables.exec();
    while (tables.next())
        names << tables.value(0).toString();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString &t : std::as_const(names)) {
        if (t == u"BUFER"_s || t.startsWith(u"TMP"_s))
            continue;   // scratch rows of the session
        db::Query q(o.tdb.connection(), tr, u"select * from "_s + t);
        q.exec();
        hash.addData(t.toUtf8());
        while (q.next())
            for (int c = 0, n = q.columnCount(); c < n; ++c)
                hash.addData(QByteArray(q.value(c).toString().toUtf8() + '|'));
    }
    return hash.result();
}

} // namespace

class TstOfficeLeave : public QObject
{
    Q_OBJECT

    std::optional<core::tests::GlobalsGuard> m_globals;
    std::optional<core::tests::Office> m_office;
    std::optional<core::MessageScript> m_script;
    std::optional<QTreeWidget> m_tree;   // the main window's tree of departments
    QTemporaryDir m_reports;

    // Opens the item's window as the main menu does and runs `steps` in it once it is on screen
    // (in an event of the program); any other window an action opens is closed and named. The
    // window is closed after the steps if they left it open. False when the window never came.
    bool inWindow(const QString &item, const std::function<void(QDialog *)> &steps, QStringList *opened = nullptr)
    {
        QWidget owner;
        owner.show();
        bool done = false, ran = false;
        QPointer<QDialog> window;
        QTimer driver;
        driver.setInterval(20);
        connect(&driver, &QTimer::timeout, this, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || (window && d == window))
                return;
            if (window || ran) {
                // A window an action opened in its turn: named and closed.
                if (d->windowTitle() != u"box"_s) {
                    if (opened)
                        *opened << d->windowTitle();
                    d->reject();
                }
                return;
            }
            window = d;
            ran = true;
            QMetaObject::invokeMethod(
                d,
                [&, d] {
                    QPointer<QDialog> w(d);
                    d->activateWindow();
                    (void)QTest::qWaitForWindowActive(d);
                    chooseEmployeeWithRecords(*m_office, d);
                    buildSchedule(d);
                    steps(d);
                    for (int i = 0; i < 3 && w && w->isVisible(); ++i) {
                        m_script->setDefaultAnswer(false);
                        w->reject();
                        QCoreApplication::processEvents();
                    }
                    if (w && w->isVisible())
                        w->hide();
                },
                Qt::QueuedConnection);
        });
        driver.start();
        QTimer::singleShot(0, &owner, [&] {
            const auto ended = qScopeGuard([&] { done = true; });
            core::openWindow(item, &owner);
        });
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < 60000)
            QTest::qWait(5);
        driver.stop();
        return ran && done;
    }

private Q_SLOTS:
    void initTestCase()
    {
        personnel::registerWindows();
        schedules::registerWindows();
        timeacc::registerWindows();
        reports::registerWindows();
        registerMoreWindows();
    }
    void init()
    {
        m_globals.emplace();
        dbtest::TestDatabase::Options o;
        db::SampleOptions so;
        so.employees = 14;
        so.months = 1;
        so.brigades = true;
        so.accountingCases = true;
        o.sample = so;
        m_office.emplace(o);
        m_tree.emplace();
        {
            db::Transaction tr(m_office->tdb.connection(), db::TransactionParams::reading());
            db::Query q(m_office->tdb.connection(), tr, u"select CODE, NAME from DEPARTMENT order by CODE"_s);
            q.exec();
            while (q.next())
                core::addDepNode(&*m_tree, nullptr, q.value(1).toString(), q.value(0).toInt());
        }
        core::setMainTreeDep(&*m_tree);
        GReportsPath = m_reports.path() + u'/';
        m_script.emplace();
        m_script->setStandsAsBox(true);
    }
    void cleanup()
    {
        m_script.reset();
        core::setMainTreeDep(nullptr);
        m_tree.reset();
        m_office.reset();
        m_globals.reset();
    }

    void sweep()
    {
        QStringList faults, walked, unwalked;
        int steps = 0;
        QElapsedTimer took;
        took.start();
        const QString only = qEnvironmentVariable("KORV_SWEEP_ONLY");   // one window, when looking into it
        for (const QString &item : core::registeredWindows()) {
            if (!only.isEmpty() && item != only)
                continue;
            QList<Field> fields;
            QList<Action> actions;
            QStringList windowFaults;
            const auto fault = [&](const QString &where, const QString &text) {
                windowFaults << item + u": "_s + where + u" — "_s + text;
            };
            m_script->clear();
            m_script->setDefaultAnswer(false);
            if (!inWindow(item, [&](QDialog *d) {
                    fields = fieldsOf(d);
                    actions = actionsOf(d);

                })) {
                faults << item + u": the window did not open and close"_s;
                continue;
            }
            if (fields.isEmpty()) {
                unwalked << item;
                continue;
            }
            const QByteArray before = fingerprint(*m_office);
            QStringList names;
            for (const Action &a : std::as_const(actions))
                names << a.name + (a.leaves ? u" (leaves)"_s : QString());
            QStringList fieldNames;
            for (const Field &f : std::as_const(fields))
                fieldNames << f.name;
            walked << item + u" — fields: "_s + fieldNames.join(u", "_s) + u"; actions: "_s + names.join(u", "_s);

            for (const Field &f : std::as_const(fields)) {
                const QString partial = f.time ? u"9"_s : u"051"_s;
                const QString refused = f.time ? u"2500"_s : u"31022027"_s;
                // The going-on actions, in one copy of the window: each refuses once what is typed
                // in part and what cannot be a date, and the window stays as it was.
                QStringList opened;
                const bool came = inWindow(item, [&](QDialog *d) {
                    for (const Action &a : std::as_const(actions)) {
                        if (a.leaves)
                            continue;
                        for (const QString &keys : {partial, refused}) {
                            QWidget *field = locate(d, f);
                            if (!field) {
                                fault(f.name + u", "_s + a.name, u"the field is not there"_s);
                                return;
                            }
                            takeBackKeys(field);
                            type(field, keys);
                            const QString shown = shownIn(field);
                            m_script->clear();
                            ++steps;
                            a.use(d, field);
                            // Back from the box: the window active again.
                            (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == d; }, 500);
                            const QString where = f.name + u" \""_s + shown + u"\", "_s + a.name;
                            const QStringList texts = m_script->texts();
                            if (!d->isVisible()) {
                                fault(where, u"the window closed: "_s + texts.join(u" | "_s));
                                return;
                            }
                            if (texts.size() != 1 || m_script->shown().first().kind != core::MessageKind::Error)
                                fault(where, u"not one refusal: "_s + texts.join(u" | "_s));
                            QWidget *again = f.kind == Kind::Cell ? QApplication::focusWidget() : locate(d, f);
                            if (again && f.kind == Kind::Cell && !qobject_cast<QLineEdit *>(again) && !qobject_cast<QDateTimeEdit *>(again))
                                again = nullptr;
                            if (again && again->parentWidget() && qobject_cast<QDateTimeEdit *>(again->parentWidget()))
                                again = again->parentWidget();
                            if (!again || shownIn(again) != shown)
                                fault(where, u"the text typed is not kept: "_s + (again ? shownIn(again) : u"no field"_s)
                                    + (QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()) + nameOf(QApplication::focusWidget()) : u"none"_s)
                                    + u" "_s + QString::number(field->isVisible()) + u" "_s + QString::number(d->isActiveWindow()) + u" "_s + texts.join(u"|"_s));
                            else if (!QTest::qWaitFor([&] { return hasFocusIn(again); }, 300))
                                fault(where, u"the focus is not in the field"_s);
                        }
                    }
                }, &opened);
                if (!came)
                    fault(f.name, u"the window did not come back"_s);
                for (const QString &o : std::as_const(opened))
                    fault(f.name, u"an action went on to \""_s + o + u"\""_s);

                // Each leaving action in a copy of its own: what is typed in part is taken back
                // and the window closes, without a refusal.
                for (const Action &a : std::as_const(actions)) {
                    if (!a.leaves)
                        continue;
                    // Esc in an open cell takes back that cell only.
                    const bool cellEsc = f.kind == Kind::Cell && a.name == u"Esc"_s;
                    for (const QString &keys : {partial, refused}) {
                        QString where = f.name + u", "_s + a.name;
                        bool closed = false;
                        inWindow(item, [&](QDialog *d) {
                            QWidget *field = locate(d, f);
                            if (!field)
                                return;
                            type(field, keys);
                            where = f.name + u" \""_s + shownIn(field) + u"\", "_s + a.name;
                            m_script->clear();
                            ++steps;
                            const QPointer<QWidget> editor = field;
                            a.use(d, field);
                            QTest::qWait(1);
                            closed = !d->isVisible();
                            if (cellEsc && (closed || !QTest::qWaitFor([&] { return !editor || !editor->isVisible(); }, 1000)))
                                fault(where, u"Esc in the open cell did not take back that cell only"_s);
                        });
                        const QStringList texts = m_script->texts();
                        if (!closed && !cellEsc)
                            fault(where, u"the window stayed: "_s + texts.join(u" | "_s));
                        for (const core::ShownMessage &m : m_script->shown())
                            if (m.kind == core::MessageKind::Error)
                                fault(where, u"refused on leaving: "_s + m.text);
                        if (texts.size() > 1)
                            fault(where, u"more than one box: "_s + texts.join(u" | "_s));
                    }
                }
            }
            if (fingerprint(*m_office) != before)
                fault(u"the database"_s, u"something was stored"_s);
            faults << windowFaults;
        }
        qInfo().noquote() << "walked" << steps << "steps in" << took.elapsed() << "ms:\n" << walked.join(u'\n');
        qInfo().noquote() << "no date or time field to type into on opening:" << unwalked.join(u' ');
        for (const QString &f : std::as_const(faults))
            qWarning().noquote() << f;
        QVERIFY2(faults.isEmpty(), qPrintable(QString::number(faults.size()) + u" faults"_s));
        QVERIFY(steps > 0);
    }

    // A new row (in overtime, which adds through a dialog, a row edited) with a date given to
    // it, and a date typed into another of its cells: Esc in the open cell takes back that cell
    // only; the row goes only after the question that Esc asks with no cell open ("Отмена"
    // keeps it, "Нет" drops it).
    void escInAnOpenCell_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("absences") << u"NAbs"_s;
        QTest::newRow("overtime") << u"NOver"_s;
    }
    void escInAnOpenCell()
    {
        QFETCH(QString, item);
        bool checked = false;
        inWindow(item, [&](QDialog *d) {
            QTableView *view = nullptr;
            for (QTableView *v : views(d))
                if (usable(v) && qobject_cast<db::DataSet *>(v->model()) && v->editTriggers() != QAbstractItemView::NoEditTriggers)
                    view = v;
            QVERIFY(view);
            auto *ds = qobject_cast<db::DataSet *>(view->model());
            QVERIFY(ds->isOpen());
            view->setFocus(Qt::OtherFocusReason);
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
            QTest::keyClick(view, Qt::Key_Insert);   // "Действия -> Добавить"
            for (core::DbNavigator *nav : d->findChildren<core::DbNavigator *>())
                if (ds->state() != db::DataSet::State::Insert && nav->button(core::DbNavigator::Insert)
                    && nav->button(core::DbNavigator::Insert)->isVisible())
                    QTest::mouseClick(nav->button(core::DbNavigator::Insert), Qt::LeftButton);
            // A window that adds its rows through a dialog of its own: a row of it edited.
            const auto pending = ds->state() == db::DataSet::State::Insert ? db::DataSet::State::Insert : db::DataSet::State::Edit;
            if (pending == db::DataSet::State::Edit) {
                QVERIFY(ds->rowCount() > 0);
                view->setCurrentIndex(ds->index(0, 0));
            }
            if (QWidget *open = QApplication::focusWidget(); open && view->isAncestorOf(open) && open != view) {
                closeCell(view, open);   // the first cell, opened by the insert
                view->setFocus(Qt::OtherFocusReason);
            }
            const int rows = ds->rowCount();
            const int row = view->currentIndex().row();
            QList<int> dates;
            for (int c = 0; c < ds->columnCount(); ++c)
                if (QWidget *e = openCell(view, c, row)) {
                    dates << c;
                    closeCell(view, e);
                }
            QVERIFY(!dates.isEmpty());
            // The first date given to the row.
            QWidget *first = openCell(view, dates.first(), row);
            type(first, u"01112026"_s);
            QTest::keyClick(first, Qt::Key_Tab);
            QVERIFY(ds->isModified());
            const QVariant held = ds->data(ds->index(row, dates.last()), Qt::EditRole);
            // Another typed in part, then Esc.
            QWidget *second = openCell(view, dates.last(), row);
            QVERIFY(second);
            type(second, dates.size() > 1 ? u"051"_s : u"0511"_s);
            m_script->clear();
            QTest::keyClick(second, Qt::Key_Escape);
            QTRY_VERIFY(!view->indexWidget(ds->index(row, dates.last())));
            QVERIFY2(m_script->texts().isEmpty(), qPrintable(m_script->texts().join(u'|')));
            QVERIFY(d->isVisible());
            QCOMPARE(ds->rowCount(), rows);
            QCOMPARE(ds->state(), pending);
            QCOMPARE(ds->data(ds->index(row, dates.last()), Qt::EditRole), held);
            // Esc with no cell open asks; "Отмена" keeps the row as typed.
            m_script->answer(core::Answer::Cancel);
            QTest::keyClick(view, Qt::Key_Escape);
            QCOMPARE(m_script->texts(), QStringList{u"Сохранить изменения?"_s});
            QVERIFY(d->isVisible());
            QCOMPARE(ds->rowCount(), rows);
            QCOMPARE(ds->state(), pending);
            // "Нет" drops it and the window closes.
            m_script->clear();
            m_script->answer(core::Answer::No);
            QTest::keyClick(view, Qt::Key_Escape);
            QCOMPARE(m_script->texts(), QStringList{u"Сохранить изменения?"_s});
            QVERIFY(!d->isVisible());
            checked = true;
        });
        QVERIFY(checked);
    }

    // A whole date, Tab, a whole date: the focus leaves the first field for the next, and where
    // that is a date field too, each holds the date typed into it.
    void tabAfterAWholeDate()
    {
        QStringList faults, pairs;
        for (const QString &item : core::registeredWindows()) {
            inWindow(item, [&](QDialog *d) {
                const QList<QDateTimeEdit *> edits = dateEdits(d);
                for (QDateTimeEdit *e : edits) {
                    if (!usable(e) || e->isReadOnly() || isTime(e) || !e->displayFormat().contains(u"yyyy"_s))
                        continue;
                    m_script->clear();
                    type(e, u"01112026"_s);
                    QTest::keyClick(e, Qt::Key_Tab);
                    const QString where = item + u": "_s + nameOf(e);
                    if (hasFocusIn(e)) {
                        faults << where + u" — Tab did not move on"_s;
                        continue;
                    }
                    auto *next = qobject_cast<QDateTimeEdit *>(QApplication::focusWidget());
                    if (!next || !edits.contains(next) || next->displayFormat() != e->displayFormat())
                        continue;
                    QTest::keyClicks(next, u"30112026"_s);
                    QTest::keyClick(next, Qt::Key_Tab);
                    pairs << where + u" -> "_s + nameOf(next);
                    if (e->date() != QDate(2026, 11, 1) || next->date() != QDate(2026, 11, 30))
                        faults << where + u" — the two dates: "_s + e->date().toString(u"dd.MM.yyyy"_s) + u", "_s
                                + next->date().toString(u"dd.MM.yyyy"_s);
                    if (!m_script->texts().isEmpty())
                        faults << where + u" — "_s + m_script->texts().join(u" | "_s);
                }
            });
        }
        qInfo().noquote() << "two dates by Tab:" << pairs.join(u", "_s);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(!pairs.isEmpty());
    }
};

int main(int argc, char **argv)
{
    core::KorvApplication app(argc, argv);
    TstOfficeLeave t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_office_leave.moc"
