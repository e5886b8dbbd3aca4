#include "db/Error.h"

#include <QStringList>

namespace db {

QString connectionLostText()
{
    return QStringLiteral("Соединение с базой данных потеряно. Повторите действие: программа соединится "
                          "с базой данных заново.");
}

Error::Error(const QString &message, int code, QVector<int> codes)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_code(code)
    , m_codes(std::move(codes))
{
}

bool Error::isConnectionLost() const noexcept
{
    for (int c : {code::NetworkError, code::ConnectionLost, code::ConnectionShutdown, code::DatabaseShutdown,
                  code::LostConnection, code::NetworkWriteError, code::RequestSync}) {
        if (hasCode(c))
            return true;
    }
    return false;
}

} // namespace db

namespace db {

QString Error::userText() const
{
    if (isConnectionLost()) {
        // The sentence says it once: an error made of it (a stopped wait) is not repeated under
        // it, and neither are the client's words for an answer cut off half-way, which tell a
        // person nothing more. Other words of the engine (which host, what failed) follow.
        const QString lost = connectionLostText();
        QStringList more;
        for (const QString &line : m_message.split(QLatin1Char('\n'))) {
            QString bare = line.trimmed();
            if (bare.startsWith(QLatin1Char('-')))
                bare = bare.mid(1).trimmed();
            if (bare.isEmpty() || bare == lost
                || (hasCode(code::RequestSync)
                    && bare.compare(QLatin1String("request synchronization error"), Qt::CaseInsensitive) == 0))
                continue;
            more << line;
        }
        return more.isEmpty() ? lost : lost + QLatin1Char('\n') + more.join(QLatin1Char('\n'));
    }
    if (hasCode(code::Transliteration))
        return QStringLiteral("В тексте есть знаки, которых база данных не может сохранить (она хранит только "
                              "кириллицу, латиницу, цифры и обычные знаки кодировки Windows-1251). "
                              "Замените эти знаки.")
            + QLatin1Char('\n') + m_message;
    if (hasCode(code::StringTruncation))
        return QStringLiteral("Текст длиннее, чем вмещает поле базы данных. Сократите его.") + QLatin1Char('\n')
            + m_message;
    return m_message;
}

} // namespace db
