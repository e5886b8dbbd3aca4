// The message helper: the question that offers the way back, as shown on the screen and as a
// script answers it.
#include "common/widgets/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

class TstMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void yesNoCancelBox_data();
    void yesNoCancelBox();
    void scriptAnswers();
};

void TstMessages::yesNoCancelBox_data()
{
    QTest::addColumn<QString>("how");   // the button clicked, or a key pressed on the box
    QTest::addColumn<int>("answer");    // core::Answer
    QTest::newRow("Да") << u"Да"_qs << int(core::Answer::Yes);
    QTest::newRow("Нет") << u"Нет"_qs << int(core::Answer::No);
    QTest::newRow("Отмена") << u"Отмена"_qs << int(core::Answer::Cancel);
    QTest::newRow("Esc is Отмена, never Нет") << u"Esc"_qs << int(core::Answer::Cancel);
    QTest::newRow("Enter is Да") << u"Enter"_qs << int(core::Answer::Yes);
}

// The box offers "Да", "Нет" and "Отмена", and answers as it is left.
void TstMessages::yesNoCancelBox()
{
    QFETCH(QString, how);
    QFETCH(int, answer);
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        if (how == u"Esc")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (how == u"Enter")
            QTest::keyClick(box, Qt::Key_Return);
        else
            for (QAbstractButton *b : box->buttons())
                if (b->text() == how)
                    b->click();
    });
    const core::Answer a = core::askYesNoCancel(u"Сохранить изменения?"_qs);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"Да"_qs, u"Нет"_qs, u"Отмена"_qs}));
    QCOMPARE(int(a), answer);
}

// A script answers the three-way question as queued; a Yes/No question takes a queued "Отмена"
// as its Esc does, for "Нет".
void TstMessages::scriptAnswers()
{
    core::MessageScript script;
    script.answer(core::Answer::Cancel);
    script.answer(false);
    script.answer(core::Answer::Cancel);
    QCOMPARE(core::askYesNoCancel(u"a"_qs), core::Answer::Cancel);
    QCOMPARE(core::askYesNoCancel(u"b"_qs), core::Answer::No);
    QVERIFY(!core::askYesNo(u"c"_qs));
    QCOMPARE(core::askYesNoCancel(u"d"_qs), core::Answer::Yes);   // the default answer
    QCOMPARE(script.texts(), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}));
}

QTEST_MAIN(TstMessages)
#include "tst_Messages.moc"
