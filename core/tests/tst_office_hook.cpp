// The program-wide exception hook: what escapes an event handler is shown, and after start-up
// installed the hook the engine's three codes get the program's own texts.
#include "core/KorvApplication.h"
#include "common/widgets/ErrorReport.h"
#include "common/widgets/Messages.h"
#include "common/Refused.h"
#include "db/Error.h"

#include <QTimer>
#include <QtTest>

// Checks how exceptions become messages, in two ways. texts and refusalIsAWarning hand an
// exception straight to core::messageForException and compare the kind and text it returns.
// escapedErrorIsShownAndProgramGoesOn throws from timer handlers instead, so the running
// application object has to catch the error and show it, with a MessageScript recording the
// result. That is why the program has its own main, which creates a KorvApplication.
class TstOfficeHook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts();
    void escapedErrorIsShownAndProgramGoesOn();
    void refusalIsAWarning();
};

void TstOfficeHook::texts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    const int info = int(core::MessageKind::Information);
    const int error = int(core::MessageKind::Error);
    // Only the foreign key text keeps the engine's own message, added after a line break.
    QTest::newRow("foreign key") << db::code::ForeignKey << true << info
                                 << "Найдены дочерние записи. Удаление не возможно!\nviolation of FOREIGN KEY";
    QTest::newRow("unique key") << db::code::UniqueKey << true << info
                                << "Нарушено ограничение уникальности. Запись с такими реквизитами уже существует!";
    QTest::newRow("duplicate value") << db::code::DuplicateValue << true << info
                                     << "Попытка ввести запись, дублирующую уже существующую запись!";
    // A code without a text of its own falls through to the engine's message, shown as an error.
    QTest::newRow("other engine error") << db::code::LockConflict << true << error << "violation of FOREIGN KEY";
    QTest::newRow("before the hook") << db::code::ForeignKey << false << error << "violation of FOREIGN KEY";
}

void TstOfficeHook::texts()
{
    QFETCH(int, code);
    QFETCH(bool, installed);
    QFETCH(int, kind);
    QFETCH(QString, text);
    // The message is the same for every row, so a differing result can come only from the code or
    // the installed flag.
    const db::Error e(QStringLiteral("violation of FOREIGN KEY"), code, {code});
    const core::ShownMessage m = core::messageForException(e, installed);
    QCOMPARE(int(m.kind), kind);
    QCOMPARE(m.text, text);
}

void TstOfficeHook::escapedErrorIsShownAndProgramGoesOn()
{
    auto *app = qobject_cast<core::KorvApplication *>(QCoreApplication::instance());
    QVERIFY(app);
    // Without the flag the duplicate value below would appear with the engine's text, as in the
    // "before the hook" row. It is not reset afterwards.
    app->setExceptionHookInstalled(true);
    core::MessageScript script;
    bool after = false;
    QTimer::singleShot(0, [] {
        throw db::Error(QStringLiteral("attempt to store duplicate value"), db::code::DuplicateValue,
                        {db::code::DuplicateValue});
    });
    QTimer::singleShot(0, [] { throw std::runtime_error("Файл не найден"); });
    // Due after both throwing timers, so it fires only if the event loop outlived them; otherwise
    // QTRY_VERIFY times out.
    QTimer::singleShot(5, [&after] { after = true; });
    QTRY_VERIFY(after);
    QCOMPARE(script.texts(), (QStringList{QStringLiteral("Попытка ввести запись, дублирующую уже существующую запись!"),
                                          QStringLiteral("Файл не найден")}));
    QCOMPARE(int(script.shown().at(1).kind), int(core::MessageKind::Error));
}

// A refusal that reaches the hook or a window's handler is the box of every refusal, with its text.
void TstOfficeHook::refusalIsAWarning()
{
    const common::Refused r(QStringLiteral("Сотрудник удален другим пользователем! Запись не возможна."));
    // Unlike the engine's codes, a refusal gives the same result whether or not the hook is
    // installed.
    for (const bool installed : {true, false}) {
        const core::ShownMessage m = core::messageForException(r, installed);
        QCOMPARE(int(m.kind), int(core::MessageKind::Warning));
        QCOMPARE(m.text, r.text());
    }
    core::MessageScript script;
    core::reportException(r);
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(int(script.shown().first().kind), int(core::MessageKind::Warning));
}

int main(int argc, char **argv)
{
    // QTEST_MAIN would create a plain QApplication, and the cast to KorvApplication in the escaped
    // error test would give null.
    core::KorvApplication app(argc, argv);
    TstOfficeHook t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_office_hook.moc"
