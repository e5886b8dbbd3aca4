/*
 * Turns unsettled passes into text and back, one compact JSON object to a line. Saving writes the
 * whole list anew, while loading judges each line by itself, so a damaged line costs only its own
 * pass and is reported by number. A damaged file can be renamed out of the way before the next
 * save takes its place. The writer and the reader must agree on the keys, because a line lacking
 * one counts as bad.
 */
#include "terminal/UnsettledPasses.h"

#include "common/Clock.h"
#include "common/WholeFile.h"
#include "terminal/TermGlobals.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace term {

namespace {
// Used for writing and reading alike. It keeps the milliseconds but no time zone, so a stored
// moment is read back as local time.
const QString DateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// Compact JSON escapes line breaks inside strings, so a pass never spreads over two lines and the
// file can be split at each '\n'. The frame is binary and goes in as Base64.
QByteArray lineOf(const UnsettledPass &p)
{
    const PassRecord &r = p.rec;
    QJsonObject o;
    o.insert(QStringLiteral("n"), p.n);
    o.insert(QStringLiteral("cliN"), r.cliN);
    o.insert(QStringLiteral("evN"), r.evN);
    o.insert(QStringLiteral("userId"), r.userId);
    o.insert(QStringLiteral("numKd"), r.numKd);
    o.insert(QStringLiteral("tabN"), r.tabN);
    o.insert(QStringLiteral("cliText"), r.cliText);
    o.insert(QStringLiteral("dt"), r.dt.toString(DateFormat));
    o.insert(QStringLiteral("dtNow"), r.dtNow.toString(DateFormat));
    o.insert(QStringLiteral("termId"), r.termId);
    o.insert(QStringLiteral("termName"), r.termName);
    o.insert(QStringLiteral("stopFrame"), QString::fromLatin1(r.stopFrame.toBase64()));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Every field must be there with its type; a pass is written again exactly as it was read.
std::optional<UnsettledPass> passOf(const QByteArray &line)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    auto integer = [&o](const char *key, int *out) {
        const QJsonValue v = o.value(QLatin1String(key));
        // toInt gives 0 for a number that is no whole int, so 12.5 is compared with 0 and refused,
        // as is 3000000000, while 7 equals itself and passes.
        if (!v.isDouble() || v.toDouble() != double(v.toInt()))
            return false;
        *out = v.toInt();
        return true;
    };
    auto text = [&o](const char *key, QString *out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            return false;
        *out = v.toString();
        return true;
    };
    UnsettledPass p;
    PassRecord &r = p.rec;
    QString dt, dtNow, frame;
    if (!integer("n", &p.n) || !integer("cliN", &r.cliN) || !integer("evN", &r.evN) || !integer("userId", &r.userId)
        || !integer("termId", &r.termId) || !text("numKd", &r.numKd) || !text("tabN", &r.tabN)
        || !text("cliText", &r.cliText) || !text("dt", &dt) || !text("dtNow", &dtNow)
        || !text("termName", &r.termName) || !text("stopFrame", &frame))
        return std::nullopt;
    r.dt = QDateTime::fromString(dt, DateFormat);
    r.dtNow = QDateTime::fromString(dtNow, DateFormat);
    // Strict decoding: the default would skip foreign characters and yield an altered picture. An
    // empty text decodes to an empty frame, so a pass without a picture is still accepted.
    const auto decoded = QByteArray::fromBase64Encoding(frame.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (p.n <= 0 || (r.evN != EventEntry && r.evN != EventExit) || !r.dt.isValid() || !r.dtNow.isValid() || !decoded)
        return std::nullopt;
    r.stopFrame = *decoded;
    return p;
}
} // namespace

QString unsettledFilePath()
{
    return GProgDir + QStringLiteral("unsettled.txt");
}

bool saveUnsettled(const QString &path, const QList<UnsettledPass> &passes, QString *why)
{
    QByteArray bytes;
    for (const UnsettledPass &p : passes)
        bytes += lineOf(p) + '\n';
    return common::saveWholeFileOrRemove(path, bytes, why);
}

UnsettledFile loadUnsettled(const QString &path)
{
    UnsettledFile res;
    QFile f(path);
    if (!f.exists())
        return res;
    if (!f.open(QIODevice::ReadOnly)) {
        res.error = f.errorString();
        return res;
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    // readAll returns whatever it got before a failure, so the error is checked before the lines
    // are used; otherwise a half-read file would look like a shorter list.
    if (f.error() != QFileDevice::NoError) {
        res.error = f.errorString();
        return res;
    }
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (const std::optional<UnsettledPass> p = passOf(line))
            res.passes << *p;
        else
            res.badLines << i + 1;
    }
    return res;
}

QString setAsideUnsettled(const QString &path)
{
    const QString stem = path + QStringLiteral(".") + common::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A second file set aside within the same second gets "-1" before ".bad", the next "-2", up to
    // "-99", so an earlier one is not replaced. When all these names are taken the result is
    // empty, as for a failed rename.
    for (int k = 0; k < 100; ++k) {
        const QString aside = stem + (k ? QStringLiteral("-%1").arg(k) : QString()) + QStringLiteral(".bad");
        if (!QFile::exists(aside))
            return QFile::rename(path, aside) ? aside : QString();
    }
    return QString();
}

} // namespace term
