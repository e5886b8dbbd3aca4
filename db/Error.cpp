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
    // A lost connection is said in the program's sentence alone: the client's words (in English)
    // and the statement it was at tell a person nothing and stay out of the box; they go to the
    // program's diagnostic output where the error is made (db/FbApi.cpp).
    if (isConnectionLost())
        return connectionLostText();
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
