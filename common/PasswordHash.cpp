#include "common/PasswordHash.h"

#include <sodium.h>

#include <QByteArray>

#include <cstring>
#include <stdexcept>

namespace common {

namespace {

bool sodiumReady()
{
    // sodium_init() is itself safe to call more than once; the static keeps it to one call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString hashPassword(const QString &pw)
{
    if (!sodiumReady())
        throw std::runtime_error("libsodium could not be initialised");
    const QByteArray bytes = pw.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0) {
        throw std::runtime_error("the password hash could not be computed (out of memory?)");
    }
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &storedHash, const QString &pw)
{
    if (storedHash.isEmpty() || !sodiumReady())
        return false;
    const QByteArray hash = storedHash.toLatin1();
    // The hash must fit libsodium's buffer with its terminating zero and hold no zero byte of
    // its own; anything else is not one of ours.
    if (hash.size() >= qsizetype(crypto_pwhash_STRBYTES) || hash.contains('\0')
        || QString::fromLatin1(hash) != storedHash) {
        return false;
    }
    char buf[crypto_pwhash_STRBYTES] = {};
    std::memcpy(buf, hash.constData(), size_t(hash.size()));
    const QByteArray bytes = pw.toUtf8();
    return crypto_pwhash_str_verify(buf, bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size()))
        == 0;
}

} // namespace common
