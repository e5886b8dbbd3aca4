// Typing whole dates into every kind of date field while it keeps the focus: each whole date
// typed replaces the one before.
#include "common/TypedDate.h"
#include "common/TypedParts.h"
#include "common/widgets/GridKit.h"
#include "common/widgets/Messages.h"
#include "common/widgets/WholeDates.h"

#include <QApplication>
#include <QDateEdit>
#include <QTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QRandomGenerator>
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


// ------------------------------------------------------------------ a part clicked, keys typed

enum class Kind { DateEdit, Masked, Grid, TimeEdit, MaskedTime };

// One field of a kind on a window of its own, holding `initial` ("" empty, "11.__.____" typed in
// part). `line` is the text clicked, `keys` the widget typed into, `used` the date the window
// then uses ("" none).
struct Probe
{
    std::unique_ptr<QWidget> window;
    QLineEdit *line = nullptr;
    QWidget *keys = nullptr;
    std::function<void()> focusFromKeyboard;
    std::function<QString()> used;
};

Probe probe(Kind kind, const QString &initial)
{
    Probe p;
    auto *w = new QWidget;
    p.window.reset(w);
    auto *lay = new QVBoxLayout(w);
    const bool time = kind == Kind::TimeEdit || kind == Kind::MaskedTime;
    const QString format = time ? u"HH:mm"_s : u"dd.MM.yyyy"_s;
    if (kind == Kind::DateEdit || kind == Kind::TimeEdit) {
        QDateTimeEdit *e = time ? static_cast<QDateTimeEdit *>(new QTimeEdit(w)) : new QDateEdit(w);
        e->setDisplayFormat(format);
        if (time) {
            e->setTime(QTime::fromString(initial, format));
        } else {
            e->setMinimumDate(QDate(1752, 9, 14));
            e->setSpecialValueText(u" "_s);   // a cleared date
            e->setDate(initial.isEmpty() ? e->minimumDate() : QDate::fromString(initial, format));
        }
        common::typeWholeDates(e);
        lay->addWidget(e);
        p.line = e->findChild<QLineEdit *>();
        p.keys = e;
        p.focusFromKeyboard = [e] { e->setFocus(Qt::TabFocusReason); };
        p.used = [e, time, format] {
            if (!time && e->date() == e->minimumDate())
                return QString();
            return e->dateTime().toString(format);
        };
    } else if (kind == Kind::Masked || kind == Kind::MaskedTime) {
        auto *e = new QLineEdit(w);
        e->setInputMask(time ? u"99:99;_"_s : u"00.00.0000;_"_s);
        common::setMaskedText(e, initial);
        common::typeWholeDates(e);
        lay->addWidget(e);
        p.line = e;
        p.keys = e;
        p.focusFromKeyboard = [e] { e->setFocus(Qt::TabFocusReason); };
        p.used = [e, time] {
            if (time) {
                const QString t = e->displayText();
                return t.contains(u'_') || !common::typedTimeFault(t).isEmpty() ? QString() : t;
            }
            const common::TypedDate r = common::readTypedDate(e->displayText());
            return r.isValid() ? r.value.date().toString(u"dd.MM.yyyy"_s) : QString();
        };
    } else {
        auto *view = new QTableView(w);
        auto *model = new QStandardItemModel(1, 1, view);
        model->setHorizontalHeaderLabels({u"Дата"_s});
        if (!initial.isEmpty())
            model->setData(model->index(0, 0), QDate::fromString(initial, format));
        view->setModel(model);
        view->setItemDelegate(new gridkit::DateDelegate(gridkit::DateDelegate::Format::Date, view));
        lay->addWidget(view);
        view->setCurrentIndex(model->index(0, 0));
        view->edit(model->index(0, 0));
        p.line = view->findChild<QLineEdit *>();
        if (p.line && initial.contains(u'_'))
            common::setMaskedText(p.line, initial);
        p.keys = p.line;
        p.focusFromKeyboard = [] {};
        p.used = [model] { return model->data(model->index(0, 0)).toDate().toString(u"dd.MM.yyyy"_s); };
    }
    lay->addWidget(new QLineEdit(w));   // where Tab goes on to
    return p;
}

using Commit = Qt::Key;

} // namespace

class TstWholeDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A click on a part (the field focused before or not), keys typed, Tab or Enter: the date
    // the window then uses, and what the operator is told when the typing is refused.
    void partClickedKeysTyped_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("part");   // 0 day, 1 month, 2 year (hours, minutes)
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("commit");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("told");   // a part of the message, or of the reader's refusal

        struct Row
        {
            const char *name;
            QString initial;
            int part;
            QString typed;
            QString used;   // for a refusal: the date the field still holds
            QString told;
        };
        const QString d = u"01.12.2026"_s;
        const QList<Row> rows{
            {"day changed", d, 0, u"05"_s, u"05.12.2026"_s, {}},
            {"month changed", d, 1, u"05"_s, u"01.05.2026"_s, {}},
            {"year changed", d, 2, u"2027"_s, u"01.12.2027"_s, {}},
            {"digits only after a click on the day", d, 0, u"05122026"_s, u"05.12.2026"_s, {}},
            {"digits only after a click on the month", d, 1, u"05122026"_s, u"05.12.2026"_s, {}},
            {"digits only after a click on the year", d, 2, u"05122026"_s, u"05.12.2026"_s, {}},
            {"one-digit day after a click on the month", d, 1, u"5.11.2026"_s, u"05.11.2026"_s, {}},
            {"dotted date after a click on the year", d, 2, u"20.11.2025"_s, u"20.11.2025"_s, {}},
            {"month of 30 days under the 31st", u"31.12.2026"_s, 1, u"11"_s, u"31.12.2026"_s,
             u"Некорректная дата \"31.11.2026\""_s},
            {"month left at one digit", d, 1, u"1"_s, d, u"введена не полностью"_s},
            {"year the records cannot mean", d, 2, u"8122"_s, d, u"вне допустимых пределов"_s},
            {"empty field, whole date after a click on the month", {}, 1, u"05122026"_s, u"05.12.2026"_s, {}},
            {"part-typed field, whole date after a click on the month", u"11.__.____"_s, 1, u"18122026"_s,
             u"18.12.2026"_s, {}},
            {"part-typed field, month typed", u"11.__.____"_s, 1, u"12"_s, {}, u"введена не полностью"_s},
            // Typed part way after a click on the day: the parts not typed are kept.
            {"day and month dotted", d, 0, u"05.12"_s, u"05.12.2026"_s, {}},
            {"one-digit day and month", d, 0, u"5.11"_s, u"05.11.2026"_s, {}},
            {"day and month, two digits each", d, 0, u"20.11"_s, u"20.11.2026"_s, {}},
            {"day and month, digits only", d, 0, u"0512"_s, u"05.12.2026"_s, {}},
            {"last day of the year, digits only", d, 0, u"3112"_s, u"31.12.2026"_s, {}},
            {"one-digit parts closed", d, 0, u"1.1."_s, u"01.01.2026"_s, {}},
            {"day and month after a click on the year", d, 2, u"5.11"_s, u"05.11.2026"_s, {}},
            // A two-digit year means one year in every kind of field.
            {"two-digit year after a click on the year", d, 2, u"27"_s, u"01.12.2027"_s, {}},
            {"30.02 of a two-digit year", d, 0, u"30.02.27"_s, d, u"Некорректная дата"_s},
        };
        const QList<QPair<const char *, Kind>> kinds{
            {"date edit", Kind::DateEdit}, {"masked", Kind::Masked}, {"grid cell", Kind::Grid}};
        for (const auto &[kindName, kind] : kinds) {
            for (const Row &r : rows) {
                // A date edit is never part-typed when it gets the focus; a grid's editor opens
                // focused.
                if (kind == Kind::DateEdit && r.initial.contains(u'_'))
                    continue;
                QString used = r.used;
                if (kind == Kind::Masked && !r.told.isEmpty())
                    used.clear();   // the field keeps what was typed; its reader refuses it
                if (kind == Kind::Grid && r.used.isEmpty())
                    used = r.initial.contains(u'_') ? QString() : r.initial;
                for (const bool focused : {false, true}) {
                    if (kind == Kind::Grid && !focused)
                        continue;
                    for (const Commit commit : {Qt::Key_Tab, Qt::Key_Return}) {
                        QTest::addRow("%s, %s, %s, %s", kindName, r.name, focused ? "focused" : "not focused",
                                      commit == Qt::Key_Tab ? "Tab" : "Enter")
                            << int(kind) << r.initial << focused << r.part << r.typed << int(commit) << used
                            << r.told;
                    }
                }
            }
        }
        // Time fields alike.
        for (const auto &[kindName, kind] : QList<QPair<const char *, Kind>>{{"time edit", Kind::TimeEdit},
                                                                           {"masked time", Kind::MaskedTime}}) {
            QTest::addRow("%s, minutes changed", kindName)
                << int(kind) << u"09:00"_s << true << 1 << u"30"_s << int(Qt::Key_Tab) << u"09:30"_s << QString();
            QTest::addRow("%s, hours changed", kindName)
                << int(kind) << u"09:00"_s << false << 0 << u"17"_s << int(Qt::Key_Return) << u"17:00"_s << QString();
            QTest::addRow("%s, whole time after a click on the minutes", kindName)
                << int(kind) << u"17:00"_s << true << 1 << u"0930"_s << int(Qt::Key_Tab) << u"09:30"_s << QString();
            QTest::addRow("%s, whole time after a click on the hours", kindName)
                << int(kind) << u"17:00"_s << false << 0 << u"9:30"_s << int(Qt::Key_Return) << u"09:30"_s
                << QString();
        }
    }
    void partClickedKeysTyped()
    {
        QFETCH(int, kind);
        QFETCH(QString, initial);
        QFETCH(bool, focused);
        QFETCH(int, part);
        QFETCH(QString, typed);
        QFETCH(int, commit);
        QFETCH(QString, used);
        QFETCH(QString, told);
        core::MessageScript messages;
        Probe p = probe(Kind(kind), initial);
        QVERIFY(p.line);
        showActive(p.window.get());
        if (focused)
            p.focusFromKeyboard();
        // The click falls inside the part (on its second character).
        const bool time = Kind(kind) == Kind::TimeEdit || Kind(kind) == Kind::MaskedTime;
        const common::TypedParts parts =
            common::TypedParts::fromFormat(time ? u"HH:mm"_s : u"dd.MM.yyyy"_s);
        const int at = (time ? QList<int>{1, 4} : QList<int>{1, 4, 8})[part];
        int x = 0;
        while (x < p.line->width() && p.line->cursorPositionAt(QPoint(x, p.line->height() / 2)) < at)
            ++x;
        QTest::mouseClick(p.line, Qt::LeftButton, {}, QPoint(x, p.line->height() / 2));
        QVERIFY(p.line->hasFocus() || p.keys->hasFocus());
        if (!p.line->displayText().trimmed().isEmpty())   // a cleared field shows no parts
            QCOMPARE(parts.partAt(p.line->cursorPosition()), part);
        QTest::keyClicks(p.keys, typed);
        const QString shownBefore = p.line->displayText();
        QTest::keyClick(p.keys, Qt::Key(commit));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY2(p.used() == used, qPrintable(p.used() + u" / "_s + shownBefore + u" / "_s + messages.texts().join(u'|')));
        if (told.isEmpty()) {
            QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(u'|')));
            return;
        }
        if (Kind(kind) == Kind::Masked) {
            // What was typed stays; the window's reader says why it is no date.
            QVERIFY2(common::readTypedDate(p.line->displayText()).fault.contains(told), qPrintable(p.line->displayText()));
            return;
        }
        QVERIFY2(messages.contains(told), qPrintable(messages.texts().join(u'|')));
        if (Kind(kind) == Kind::DateEdit) {
            // Refused, what was typed is still shown to be mended.
            QCOMPARE(p.line->text(), shownBefore);
            QVERIFY(p.keys->hasFocus());
        }
    }

    // Tab into the field (or a grid cell opened by a double click), keys, each taken back by
    // Backspace: the field shows and holds the date it held; Tab takes nothing else.
    void backspaceGivesBackTheDate_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        const QList<QPair<const char *, Kind>> kinds{
            {"date edit", Kind::DateEdit}, {"masked", Kind::Masked}, {"grid cell", Kind::Grid}};
        for (const auto &[name, kind] : kinds) {
            QTest::addRow("%s, one digit", name) << int(kind) << u"1"_s;
            QTest::addRow("%s, a date part way", name) << int(kind) << u"05.1"_s;
            QTest::addRow("%s, a whole date", name) << int(kind) << u"05122027"_s;
        }
    }
    void backspaceGivesBackTheDate()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        core::MessageScript messages;
        Probe p = probe(Kind(kind), u"12.01.2027"_s);
        showActive(p.window.get());
        p.focusFromKeyboard();
        if (Kind(kind) == Kind::Grid) {   // the editor opened by a double click
            auto *view = p.window->findChild<QTableView *>();
            view->closePersistentEditor(view->currentIndex());
            QApplication::processEvents();
            const QRect cell = view->visualRect(view->currentIndex());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            p.line = view->findChild<QLineEdit *>();
            QVERIFY(p.line);
            p.keys = p.line;
        }
        const QString held = p.line->displayText();
        QCOMPARE(held, u"12.01.2027"_s);
        QTest::keyClicks(p.keys, typed);
        QVERIFY(p.line->displayText() != held);
        for (int i = 0; i < typed.size(); ++i)
            QTest::keyClick(p.keys, Qt::Key_Backspace);
        QCOMPARE(p.line->displayText(), held);
        QTest::keyClick(p.keys, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QCOMPARE(p.used(), u"12.01.2027"_s);
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(u'|')));
    }

    // A grid's date cell that held a date, emptied by the keys (the whole text deleted): refused
    // with "Введите дату", the cell keeps its date; a cell that held none may stay empty.
    void emptiedDateIsRefused()
    {
        for (const bool held : {true, false}) {
            core::MessageScript messages;
            Probe p = probe(Kind::Grid, held ? u"12.01.2027"_s : QString());
            showActive(p.window.get());
            p.line->selectAll();
            QTest::keyClick(p.keys, Qt::Key_Delete);
            QCOMPARE(p.line->displayText(), u"__.__.____"_s);
            QTest::keyClick(p.keys, Qt::Key_Tab);
            QCoreApplication::processEvents();
            QCOMPARE(p.used(), held ? u"12.01.2027"_s : QString());
            if (held)
                QVERIFY2(messages.contains(u"Введите дату"_s), qPrintable(messages.texts().join(u'|')));
            else
                QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(u'|')));
        }
    }

    // A date edit that takes no date past today (a birth date): "230783" typed whole is 1983,
    // as "23.07.83" after a click on the day.
    void birthDateInThePast()
    {
        for (const QString &typed : {u"230783"_s, u"23.07.83"_s}) {
            core::MessageScript messages;
            Probe p = probe(Kind::DateEdit, u"29.11.1970"_s);
            auto *e = static_cast<QDateEdit *>(p.keys);
            e->setMaximumDate(QDate(2026, 12, 18));
            showActive(p.window.get());
            p.focusFromKeyboard();
            QTest::keyClicks(p.keys, typed);
            QTest::keyClick(p.keys, Qt::Key_Tab);
            QCOMPARE(p.used(), u"23.07.1983"_s);
            QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(u'|')));
        }
    }

    // Whatever acts on the window (its key, a menu item, a button) while a date edit shows a
    // text not taken first settles the field: a text that is no date is refused once, with its
    // reason, the action does nothing and the text stays; a date is taken, then the action runs
    // with it.
    void actionSettlesTheField_data()
    {
        QTest::addColumn<int>("act");   // 0 the window's key, 1 a menu item, 2 a button
        QTest::newRow("shortcut") << 0;
        QTest::newRow("menu item") << 1;
        QTest::newRow("button") << 2;
    }
    void actionSettlesTheField()
    {
        QFETCH(int, act);
        core::MessageScript messages;
        Probe p = probe(Kind::DateEdit, u"01.12.2026"_s);
        auto *e = static_cast<QDateEdit *>(p.keys);
        QStringList used;
        const auto run = [&] { used << e->date().toString(u"dd.MM.yyyy"_s); };
        auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F9), p.window.get());
        QObject::connect(shortcut, &QShortcut::activated, p.window.get(), run);
        auto *menu = new QMenu(p.window.get());
        QAction *item = menu->addAction(u"Создать"_s);
        QObject::connect(item, &QAction::triggered, p.window.get(), run);
        auto *button = new QPushButton(u"Выполнить"_s, p.window.get());
        p.window->layout()->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, p.window.get(), run);
        showActive(p.window.get());
        const auto actNow = [&] {
            if (act == 0) {
                QTest::keyClick(p.keys, Qt::Key_F9);
            } else if (act == 1) {
                menu->popup(p.window->mapToGlobal(QPoint(0, 0)));
                QVERIFY(QTest::qWaitForWindowExposed(menu));
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            } else {
                QTest::mouseClick(button, Qt::LeftButton);
            }
            QCoreApplication::processEvents();
        };
        p.focusFromKeyboard();
        QTest::keyClicks(p.keys, u"31112026"_s);
        actNow();
        QCOMPARE(used, QStringList());
        QCOMPARE(messages.texts(), QStringList{u"Некорректная дата \"31.11.2026\""_s});
        QCOMPARE(p.line->text(), u"31.11.2026"_s);
        QTRY_VERIFY(p.keys->hasFocus());
        QCOMPARE(p.line->text(), u"31.11.2026"_s);
        messages.clear();
        // Mended: the date is taken and the action uses it.
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(p.keys, Qt::Key_Backspace);
        QCOMPARE(p.line->text(), u"01.12.2026"_s);
        QTest::keyClicks(p.keys, u"30112026"_s);
        QCOMPARE(p.line->text(), u"30.11.2026"_s);
        actNow();
        QCOMPARE(used, QStringList{u"30.11.2026"_s});
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(u'|')));
    }

    // A button pressed after a date field (a masked one beside it): the field hears that the
    // focus left it before the button acts, with the date typed taken, or, refused, keeps the
    // focus and the text and the button does nothing. Each box stands as a real one would.
    void buttonAfterAField()
    {
        core::MessageScript messages;
        messages.setStandsAsBox(true);
        Probe p = probe(Kind::DateEdit, u"01.12.2026"_s);
        auto *e = static_cast<QDateEdit *>(p.keys);
        auto *masked = new QLineEdit(p.window.get());
        masked->setInputMask(u"99:99;_"_s);
        common::typeWholeDates(masked);
        p.window->layout()->addWidget(masked);
        auto *button = new QPushButton(u"Выполнить"_s, p.window.get());
        p.window->layout()->addWidget(button);
        QStringList heard;
        QObject::connect(e, &QDateEdit::editingFinished, p.window.get(), [&] { heard << u"left "_s + e->date().toString(u"dd.MM.yyyy"_s); });
        QObject::connect(button, &QPushButton::clicked, p.window.get(), [&] { heard << u"clicked"_s; });
        showActive(p.window.get());
        p.focusFromKeyboard();
        QTest::keyClicks(p.keys, u"051"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(p.keys->hasFocus());
        QCOMPARE(messages.texts().size(), 1);
        QCOMPARE(p.line->text(), u"05.1_.2026"_s);
        QVERIFY2(!heard.contains(u"clicked"_s), qPrintable(heard.join(u'|')));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(p.keys, Qt::Key_Backspace);
        messages.clear();
        heard.clear();
        QTest::keyClicks(p.keys, u"30112026"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(heard, (QStringList{u"left 30.11.2026"_s, u"clicked"_s}));
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'|')));
    }

    // Random key sequences (a fixed seed: a failure names its sequence, and runs again the
    // same) typed after a click on a part or after the field took the focus from the keyboard,
    // into each kind of field: a date edit, a masked date field, a grid's date cell, a time
    // edit and a masked time field. After every key the field shows what the keys make of its
    // text (the same in every kind, never the old date put back halfway); a key that ends the
    // typing (Tab, Enter, the window's F9) leaves either the date the field shows taken by the
    // window, or one refusal and the text typed still shown; the kinds agree on which; and every
    // key taken back by Backspace gives back the date held.
    void keySequencesProperty()
    {
        QRandomGenerator random(20261218);
        const int rounds = 160;
        for (int round = 0; round < rounds; ++round) {
            const bool time = round % 4 == 3;
            const QString format = time ? u"HH:mm"_s : u"dd.MM.yyyy"_s;
            const QString held = time ? u"09:00"_s : u"01.12.2026"_s;
            const common::TypedParts parts = common::TypedParts::fromFormat(format);
            const int start = int(random.bounded(time ? 3 : 4)) - 1;   // -1: focus from the keyboard
            // Keys: digits mostly, separators, Backspace ('<'); then the key that ends the typing.
            QString keys;
            const int n = 1 + int(random.bounded(10));
            for (int i = 0; i < n; ++i) {
                const int r = int(random.bounded(20));
                keys += r < 14 ? QChar(u'0' + int(random.bounded(10))) : r < 17 ? (time ? u':' : u'.') : u'<';
            }
            const QList<Qt::Key> ends{Qt::Key_Tab, Qt::Key_Return, Qt::Key_F9};
            const Qt::Key end = ends[int(random.bounded(3))];
            const QString name = u"round %1: %2 after %3, then %4"_s.arg(round).arg(keys).arg(start).arg(
                end == Qt::Key_Tab ? u"Tab"_s : end == Qt::Key_Return ? u"Enter"_s : u"F9"_s);

            // What the keys make of the text, and what it means.
            QString typed;
            QStringList expected;
            for (const QChar c : keys) {
                if (c == u'<')
                    typed.chop(1);
                else
                    typed += c;
                expected << parts.type(held, start, typed).text;
            }
            const QString last = expected.last();
            QString meant;   // "" refused
            if (time) {
                meant = common::typedTimeFault(last).isEmpty() && !last.contains(u'_') ? last : QString();
            } else {
                const common::TypedDate r = common::readTypedDate(last);
                meant = r.isValid() ? r.value.date().toString(format) : QString();
            }
            if (typed.isEmpty())
                meant = held;

            const QList<Kind> kinds = time ? QList<Kind>{Kind::TimeEdit, Kind::MaskedTime}
                                           : QList<Kind>{Kind::DateEdit, Kind::Masked, Kind::Grid};
            for (const Kind kind : kinds) {
                const QString where = name + u", kind "_s + QString::number(int(kind));
                for (const bool takeBack : {false, true}) {
                    core::MessageScript messages;
                    Probe p = probe(kind, held);
                    QVERIFY(p.line);
                    // The window's own key: it runs on the date the window uses (a grid's open
                    // cell is settled before it, as a date edit is); a masked field is read by
                    // the window (its reader's refusal told once).
                    QStringList ran;
                    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F9), p.window.get());
                    QObject::connect(shortcut, &QShortcut::activated, p.window.get(), [&] {
                        if ((kind == Kind::Masked || kind == Kind::MaskedTime) && p.used().isEmpty()) {
                            core::showError(u"refused"_s);
                            return;
                        }
                        ran << p.used();
                    });
                    showActive(p.window.get());
                    if (start < 0) {
                        p.focusFromKeyboard();
                        if (kind == Kind::Masked || kind == Kind::MaskedTime)
                            p.line->selectAll();
                    } else {
                        const int at = parts.blank().size() > 5 ? QList<int>{1, 4, 8}[start] : QList<int>{1, 4}[start];
                        int x = 0;
                        while (x < p.line->width() && p.line->cursorPositionAt(QPoint(x, p.line->height() / 2)) < at)
                            ++x;
                        QTest::mouseClick(p.line, Qt::LeftButton, {}, QPoint(x, p.line->height() / 2));
                    }
                    int typedKeys = 0;
                    for (int i = 0; i < keys.size(); ++i) {
                        if (keys[i] == u'<') {
                            QTest::keyClick(p.keys, Qt::Key_Backspace);
                            typedKeys = qMax(0, typedKeys - 1);
                        } else {
                            QTest::keyClick(p.keys, keys[i].toLatin1());
                            ++typedKeys;
                        }
                        QVERIFY2(p.line->displayText() == expected[i],
                                 qPrintable(where + u": after key "_s + QString::number(i) + u" shows "_s
                                            + p.line->displayText() + u", not "_s + expected[i]));
                    }
                    if (takeBack) {
                        for (int i = 0; i < typedKeys; ++i)
                            QTest::keyClick(p.keys, Qt::Key_Backspace);
                        QVERIFY2(p.line->displayText() == held, qPrintable(where + u": taken back shows "_s
                                                                            + p.line->displayText()));
                    }
                    const QString shownAtEnd = p.line->displayText();
                    const QString wanted = takeBack ? held : meant;
                    QTest::keyClick(p.keys, end);
                    QCoreApplication::processEvents();
                    QCoreApplication::processEvents();
                    const QString told = messages.texts().join(u'|');
                    if (!wanted.isEmpty()) {
                        QVERIFY2(messages.shown().isEmpty(), qPrintable(where + u": told "_s + told));
                        QVERIFY2(p.used() == wanted, qPrintable(where + u": uses "_s + p.used() + u", not "_s + wanted));
                        if (end == Qt::Key_F9)
                            QVERIFY2(ran == QStringList{wanted}, qPrintable(where + u": F9 ran on "_s + ran.join(u',')));
                        continue;
                    }
                    // Refused: told once, the window's key did nothing, nothing else taken.
                    if (kind == Kind::Masked || kind == Kind::MaskedTime) {
                        // The field keeps what was typed; its window's reader refuses it.
                        QVERIFY2(p.line->displayText() == shownAtEnd, qPrintable(where));
                        QVERIFY2(p.used().isEmpty(), qPrintable(where + u": uses "_s + p.used()));
                        QVERIFY2(messages.shown().size() == (end == Qt::Key_F9 ? 1 : 0), qPrintable(where + told));
                        continue;
                    }
                    QVERIFY2(messages.shown().size() == 1, qPrintable(where + u": told "_s + told));
                    QVERIFY2(ran.isEmpty(), qPrintable(where + u": F9 ran"_s));
                    QVERIFY2(p.used() == held, qPrintable(where + u": uses "_s + p.used()));
                    if (kind == Kind::Grid && end != Qt::Key_F9)
                        continue;   // Tab or Enter closed the cell; no row keeps what was typed
                    QVERIFY2(p.line->displayText() == shownAtEnd,
                             qPrintable(where + u": shows "_s + p.line->displayText() + u", not "_s + shownAtEnd));
                    QVERIFY2(p.keys->hasFocus(), qPrintable(where + u": the focus left"_s));
                    // Every key taken back: the date held, taken without a word.
                    for (int i = 0; i < typedKeys; ++i)
                        QTest::keyClick(p.keys, Qt::Key_Backspace);
                    QVERIFY2(p.line->displayText() == held, qPrintable(where + u": taken back shows "_s
                                                                        + p.line->displayText()));
                    QTest::keyClick(p.keys, Qt::Key_Tab);
                    QVERIFY2(p.used() == held && messages.shown().size() == 1, qPrintable(where));
                }
            }
        }
    }

    // What people did with a date edit before keeps working: the wheel and the arrows on the
    // part the cursor is in, also right after digits typed; Backspace takes back a digit.
    void wheelArrowsAndBackspaceKept()
    {
        core::MessageScript messages;
        Probe p = probe(Kind::DateEdit, u"01.12.2026"_s);
        showActive(p.window.get());
        const auto clickAt = [&p](int at) {
            int x = 0;
            while (x < p.line->width() && p.line->cursorPositionAt(QPoint(x, p.line->height() / 2)) < at)
                ++x;
            QTest::mouseClick(p.line, Qt::LeftButton, {}, QPoint(x, p.line->height() / 2));
        };
        clickAt(1);
        QWheelEvent wheel(QPointF(5, 5), p.keys->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(p.keys, &wheel);
        QCOMPARE(p.used(), u"02.12.2026"_s);
        clickAt(4);
        QTest::keyClick(p.keys, Qt::Key_Down);
        QCOMPARE(p.used(), u"02.11.2026"_s);
        clickAt(8);
        QTest::keyClicks(p.keys, u"2027"_s);
        QTest::keyClick(p.keys, Qt::Key_Up);
        QCOMPARE(p.used(), u"02.11.2028"_s);
        clickAt(4);
        QTest::keyClick(p.keys, Qt::Key_0);
        QCOMPARE(p.line->text(), u"02.0_.2028"_s);
        QTest::keyClick(p.keys, Qt::Key_Backspace);
        QCOMPARE(p.line->text(), u"02.11.2028"_s);
        QTest::keyClick(p.keys, Qt::Key_Tab);
        QCOMPARE(p.used(), u"02.11.2028"_s);
        QVERIFY(messages.shown().isEmpty());
    }

    // Leaving a date edit (a click elsewhere) with a date typed in part that is no date: the
    // operator is told once why, and sent back to the field, which still shows what was typed
    // (the window still uses the date held).
    void leftWithADateInPart()
    {
        core::MessageScript messages;
        Probe p = probe(Kind::DateEdit, u"31.12.2026"_s);
        showActive(p.window.get());
        int x = 0;
        while (x < p.line->width() && p.line->cursorPositionAt(QPoint(x, p.line->height() / 2)) < 4)
            ++x;
        QTest::mouseClick(p.line, Qt::LeftButton, {}, QPoint(x, p.line->height() / 2));
        QTest::keyClicks(p.keys, u"11"_s);
        QCOMPARE(p.line->text(), u"31.11.2026"_s);
        QCOMPARE(p.used(), u"31.12.2026"_s);
        auto *other = p.window->findChildren<QLineEdit *>().last();
        QTest::mouseClick(other, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(p.line->text(), u"31.11.2026"_s);
        QCOMPARE(p.used(), u"31.12.2026"_s);
        QCOMPARE(messages.texts(), QStringList{u"Некорректная дата \"31.11.2026\""_s});
        QTRY_VERIFY(p.keys->hasFocus());
        QCOMPARE(p.line->text(), u"31.11.2026"_s);
        // Mended ("30" over the day), the date is taken.
        int dayX = 0;
        while (dayX < p.line->width() && p.line->cursorPositionAt(QPoint(dayX, p.line->height() / 2)) < 1)
            ++dayX;
        QTest::mouseClick(p.line, Qt::LeftButton, {}, QPoint(dayX, p.line->height() / 2));
        QTest::keyClicks(p.keys, u"30"_s);
        QTest::keyClick(p.keys, Qt::Key_Tab);
        QCOMPARE(p.used(), u"30.11.2026"_s);
        QCOMPARE(messages.texts().size(), 1);
    }

    // A grid's time editor asks whether what it shows was taken before it stores the time.
    void timeTypedInPartNotTaken()
    {
        Probe p = probe(Kind::TimeEdit, u"17:00"_s);
        showActive(p.window.get());
        auto *field = static_cast<QDateTimeEdit *>(p.keys);
        QTest::mouseClick(p.line, Qt::LeftButton, {}, QPoint(2, p.line->height() / 2));
        QTest::keyClick(p.keys, Qt::Key_9);
        QCOMPARE(p.line->text(), u"9_:00"_s);
        QCOMPARE(field->time(), QTime(17, 0));
        QCOMPARE(common::notTaken(field), u"Время \"9_:00\" введено не полностью."_s);
        QTest::keyClicks(p.keys, u":30"_s);   // the colon makes a whole time of it
        QCOMPARE(field->time(), QTime(9, 30));
        QCOMPARE(common::notTaken(field), QString());
    }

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
