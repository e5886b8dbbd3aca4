#pragma once

#include <QString>
#include <QVector>
#include <stdexcept>

namespace db {

// Error codes of the engine that callers test for.
namespace code {
constexpr int ForeignKey = 335544466;       // violation of FOREIGN KEY constraint
constexpr int UniqueKey = 335544665;        // violation of PRIMARY or UNIQUE KEY constraint
constexpr int DuplicateValue = 335544349;   // attempt to store duplicate value in unique index
constexpr int LockConflict = 335544345;     // lock conflict on no wait transaction
constexpr int Deadlock = 335544336;         // deadlock / update conflict
constexpr int LockTimeout = 335544510;      // lock time-out on wait transaction
constexpr int NetworkError = 335544721;     // unable to complete network request to host
constexpr int ConnectionLost = 335544726;   // error reading data from the connection
constexpr int ConnectionShutdown = 335544856;  // connection shutdown
constexpr int DatabaseShutdown = 335544528;    // database shut down
constexpr int LostConnection = 335544741;      // connection lost to database
constexpr int NetworkWriteError = 335544727;   // error writing data to the connection
// request synchronization error: what a call reports when the server's answer to it was cut off
// half-way (the connection dropped while the reply was on its way)
constexpr int RequestSync = 335544364;
constexpr int EngineText = 335544382;          // a message in the engine's own words
constexpr int LoginFailed = 335544472;      // user name and password are not defined
constexpr int IoError = 335544344;          // I/O error during file operation
constexpr int NotADatabase = 335544323;     // file is not a valid database
constexpr int Transliteration = 335544565;  // cannot transliterate character between character sets
constexpr int StringTruncation = 335544914; // string right truncation
}

// The one exception type of the data layer. code() is the first engine error code of the
// status vector (0 for errors raised by the wrapper itself); codes() is the whole vector.
// What a person is told when the connection to the database is gone.
QString connectionLostText();

class Error : public std::runtime_error
{
public:
    Error(const QString &message, int code = 0, QVector<int> codes = {});

    int code() const noexcept { return m_code; }
    const QVector<int> &codes() const noexcept { return m_codes; }
    bool hasCode(int c) const noexcept { return m_codes.contains(c) || m_code == c; }
    QString message() const { return m_message; }
    // True when the error means the connection to the database is gone.
    bool isConnectionLost() const noexcept;
    // The message as a person should read it: a lost connection is said as such, with what the
    // next action will do about it, and nothing more (the engine's words are in message()); a text the database cannot take (a character outside its
    // code page, or too long for its column) is said as such, before the engine's own words;
    // any other error is its message.
    QString userText() const;

private:
    QString m_message;
    int m_code;
    QVector<int> m_codes;
};

} // namespace db
