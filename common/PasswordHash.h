#pragma once

#include <QString>

namespace common {

// Operator passwords are stored as a salted slow hash (Argon2id, libsodium's interactive
// limits) over the password's UTF-8 bytes. The result is a self-describing text of about a
// hundred ASCII characters that carries its own salt and parameters.
// Throws std::runtime_error when libsodium cannot compute it (out of memory, say).
QString hashPassword(const QString &pw);
// True when pw matches a hash made by hashPassword(). False for anything that is not such a
// hash: an empty value, garbage, a value scrambled by an older version.
bool verifyPassword(const QString &storedHash, const QString &pw);

} // namespace common
