/*
 * Checks that hashPassword and verifyPassword agree with each other, and that verifyPassword turns
 * down stored text that is no usable hash. Tests that need a valid hash make a fresh one, since
 * the random salt rules out a fixed expected value. The rows of notAHash instead hand made-up
 * stored strings, one of them built with XorEncode, straight to verifyPassword.
 */
#include "common/PasswordHash.h"
#include "common/Scrambler.h"

#include <QTest>

using namespace common;

class TestPasswordHash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hashVerifies()
    {
        const QString pw = QStringLiteral("Пароль 1!");
        const QString h = hashPassword(pw);
        QVERIFY(h.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(!h.contains(pw));
        QVERIFY(verifyPassword(h, pw));
        QVERIFY(!verifyPassword(h, QStringLiteral("пароль 1!")));   // case counts
        QVERIFY(!verifyPassword(h, QStringLiteral("Пароль 1! ")));  // no trimming
        QVERIFY(!verifyPassword(h, QString()));
        // Salted: the same password hashes differently each time.
        const QString h2 = hashPassword(pw);
        QVERIFY(h2 != h);
        QVERIFY(verifyPassword(h2, pw));
    }

    void emptyPassword()
    {
        const QString h = hashPassword(QString());
        QVERIFY(verifyPassword(h, QString()));
        QVERIFY(!verifyPassword(h, QStringLiteral(" ")));
    }

    void notAHash_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString();
        QTest::newRow("garbage") << QStringLiteral("not a hash at all");
        QTest::newRow("old scrambled value") << XorEncode(QStringLiteral("secret"), officeScramblerKeyDefault());
        QTest::newRow("password in clear") << QStringLiteral("secret");
        QTest::newRow("truncated hash") << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$");
        QTest::newRow("far too long") << (QStringLiteral("$argon2id$") + QString(500, u'a'));
        QTest::newRow("non-Latin characters") << QStringLiteral("$argon2id$v=19$ЖЖЖ");
    }
    void notAHash()
    {
        QFETCH(QString, stored);
        QVERIFY(!verifyPassword(stored, QStringLiteral("secret")));
        // The stored text is also tried as its own password, so a fall-back to plain comparison
        // would show up in every row, not just where the text is "secret".
        QVERIFY(!verifyPassword(stored, stored));
    }

    void tamperedHashFails()
    {
        QString h = hashPassword(QStringLiteral("secret"));
        const qsizetype last = h.size() - 1;
        // Picks B when the last character is A, and A otherwise, so the character changes whatever
        // the salt led to, while the length stays the same.
        h[last] = h.at(last) == u'A' ? u'B' : u'A';
        QVERIFY(!verifyPassword(h, QStringLiteral("secret")));
    }
};

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_PasswordHash.moc"
