#include "db/Error.h"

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
                  code::LostConnection, code::NetworkWriteError}) {
        if (hasCode(c))
            return true;
    }
    return false;
}

} // namespace db

namespace db {

QString Error::userText() const
{
    if (!isConnectionLost())
        return m_message;
    return connectionLostText() + QLatin1Char('\n') + m_message;
}

} // namespace db
