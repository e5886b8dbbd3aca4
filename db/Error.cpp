#include "db/Error.h"

namespace db {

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
