/*
 * Keeps a settings file as a list of text lines and finds sections and keys by parsing those lines
 * on each lookup, with no separate index. Reads use the lines last loaded, so they see another
 * program's changes only after a reload or an edit. Writes and deletions hand an edit function to
 * change, which reloads the file, edits a copy of the lines and saves it if it differs.
 */
#include "common/IniFile.h"

#include "common/Cp1251.h"
#include "common/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace common {

// One line of the file as the reader sees it.
struct IniFile::Line
{
    enum Kind { Other, Section, Key };
    Kind kind = Other;
    QString name;    // section or key name, trimmed
    QString value;   // key value, trimmed

    // The first "]" and the first "=" are the delimiters: "[A] note" is section A, and "k=a=b" is
    // key k with value "a=b".
    static Line parse(const QString &text)
    {
        Line l;
        const QString t = text.trimmed();
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
            return l;
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            // A header without "]" stays Other, so it does not end the section above it.
            if (close > 0) {
                l.kind = Section;
                l.name = t.mid(1, close - 1).trimmed();
            }
            return l;
        }
        const qsizetype eq = t.indexOf(u'=');
        if (eq > 0) {
            l.kind = Key;
            l.name = t.left(eq).trimmed();
            l.value = t.mid(eq + 1).trimmed();
        }
        return l;
    }
};

namespace {

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

void appendUnique(QStringList &list, const QString &name)
{
    if (std::none_of(list.cbegin(), list.cend(), [&](const QString &n) { return sameName(n, name); }))
        list.append(name);
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

// Names that would change the file's structure when written are refused.
bool validSection(const QString &s)
{
    return !s.isEmpty() && !hasLineBreak(s) && !s.contains(u']');
}

// A key that starts like a header or a comment would be read back as one, and its value could not
// be found again.
bool validKey(const QString &k)
{
    return !k.isEmpty() && !hasLineBreak(k) && !k.contains(u'=') && !k.startsWith(u'[')
        && !k.startsWith(u';') && !k.startsWith(u'#');
}

// Whole decimal number with optional sign and surrounding blanks; "$1A" and "0x1A" are read
// as hexadecimal, as the old settings routines did.
bool parseInteger(const QString &text, int &out)
{
    QString t = text.trimmed();
    bool ok = false;
    int v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toInt(&ok, 16);
    else
        v = t.toInt(&ok, 10);
    // "$1A" gives 26. Text such as "12abc" or a number beyond the range of int leaves out as the
    // caller set it.
    if (ok)
        out = v;
    return ok;
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    load();
}

const QString &IniFile::path() const noexcept
{
    return m_path;
}

void IniFile::reload()
{
    load();
}

void IniFile::load()
{
    m_lines.clear();
    m_readFailed = false;
    m_crlf = false;
    m_bom = false;

    QFile f(m_path);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        // Reads fall back to their defaults; writes are refused so that a file we could not
        // read is not replaced by one that lacks its contents.
        m_readFailed = true;
        return;
    }
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_readFailed = true;
        return;
    }
    // The mark is remembered so that save can put it back, and cut off so that the Windows-1251
    // fallback doesn't turn it into three characters.
    if (data.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        data.remove(0, 3);
    }
    const qsizetype firstLf = data.indexOf('\n');
    // The first line end decides for the whole file: save uses it for each line, so mixed ends
    // become uniform.
    m_crlf = firstLf > 0 && data.at(firstLf - 1) == '\r';

    // Stateless makes a sequence cut off at the end of the data count as an error. One bad byte
    // anywhere sends the whole file through Windows-1251.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        text = fromCp1251(data);   // a file written by the old program

    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    m_lines = text.split(u'\n');
    // Text that ends in a line break splits into one empty piece too many. Since save ends each
    // line itself, keeping it would add a blank line with each write.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

bool IniFile::change(const std::function<void(QStringList &)> &edit)
{
    // Start from the file as it is now, so that what another program wrote meanwhile stays.
    load();
    if (m_readFailed)
        return false;
    // The edit works on a copy, so the comparison below can skip the write when nothing changed,
    // and a failed save leaves m_lines as loaded.
    QStringList lines = m_lines;
    edit(lines);
    return lines == m_lines || save(lines);
}

bool IniFile::save(const QStringList &lines)
{
    const QString eol = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QByteArray data;
    if (m_bom)
        data.append("\xEF\xBB\xBF");
    for (const QString &l : lines) {
        data.append(l.toUtf8());
        data.append(eol.toLatin1());
    }
    if (!saveWholeFile(m_path, data))
        return false;
    m_lines = lines;
    return true;
}

int IniFile::findSection(const QStringList &lines, const QString &section)
{
    for (int i = 0; i < lines.size(); ++i) {
        const Line l = Line::parse(lines.at(i));
        if (l.kind == Line::Section && sameName(l.name, section))
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(const QStringList &lines, int sectionLine)
{
    int i = sectionLine + 1;
    while (i < lines.size() && Line::parse(lines.at(i)).kind != Line::Section)
        ++i;
    return i;
}

int IniFile::findKey(const QStringList &lines, int sectionLine, const QString &key)
{
    // Accepts the -1 of findSection, so callers can chain the two without a check of their own.
    if (sectionLine < 0)
        return -1;
    const int end = sectionEnd(lines, sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        const Line l = Line::parse(lines.at(i));
        if (l.kind == Line::Key && sameName(l.name, key))
            return i;
    }
    return -1;
}

bool IniFile::lookup(const QString &section, const QString &key, QString &value) const
{
    // Only the first section of that name and the first matching key in it count; repeats further
    // down are not read.
    const int k = findKey(m_lines, findSection(m_lines, section.trimmed()), key.trimmed());
    if (k < 0)
        return false;
    value = Line::parse(m_lines.at(k)).value;
    return true;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    QString v;
    return lookup(section, key, v) ? v : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    QString v;
    int n = 0;
    return lookup(section, key, v) && parseInteger(v, n) ? n : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    QString v;
    int n = 0;
    return lookup(section, key, v) && parseInteger(v, n) ? n != 0 : def;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    QString v;
    if (!lookup(section, key, v))
        return def;
    // Accepts a decimal comma: "1,5" is read as 1.5. But "1,234.5" turns into "1.234.5", which
    // doesn't parse and gives the default.
    v.replace(u',', u'.');
    bool ok = false;
    const double d = QLocale::c().toDouble(v, &ok);
    return ok && std::isfinite(d) ? d : def;
}

QDate IniFile::readDate(const QString &section, const QString &key, const QDate &def) const
{
    QString v;
    if (!lookup(section, key, v))
        return def;
    QDate d = QDate::fromString(v, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(v, Qt::ISODate);
    return d.isValid() ? d : def;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    // Checked before change is called, so a refused write neither reloads nor touches the file.
    if (!validSection(s) || !validKey(k) || hasLineBreak(value))
        return false;

    return change([&](QStringList &lines) {
        const QString newLine = k % u'=' % value.trimmed();
        const int sec = findSection(lines, s);
        if (sec < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(u'[' % s % u']');
            lines.append(newLine);
        } else {
            const int at = findKey(lines, sec, k);
            // The whole line is rebuilt, which drops blanks around "=": "Port = 1" set to 2
            // becomes "Port=2".
            if (at >= 0) {
                // Keep the key's spelling as the file has it.
                lines[at] = Line::parse(lines.at(at)).name % u'=' % value.trimmed();
            } else {
                // After the section's last non-blank line, before the blank lines that separate it
                // from the next section.
                int pos = sectionEnd(lines, sec);
                // With [A], x=1, a blank line and [B], pos starts at 3 and steps back to 2, so the
                // new key lands right under x=1. The bound sec + 1 keeps it below the header when
                // the section holds only blank lines.
                while (pos > sec + 1 && lines.at(pos - 1).trimmed().isEmpty())
                    --pos;
                lines.insert(pos, newLine);
            }
        }
    });
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    // The shortest digits that read back as the same double, with a decimal point whatever the
    // locale.
    return writeString(section, key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

bool IniFile::writeDate(const QString &section, const QString &key, const QDate &value)
{
    // An invalid date stores an empty value: the key then exists, yet readDate gives its default.
    return writeString(section, key,
                       value.isValid() ? value.toString(QStringLiteral("dd.MM.yyyy")) : QString());
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(m_lines, section.trimmed()) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    QString v;
    return lookup(section, key, v);
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString &text : m_lines) {
        const Line l = Line::parse(text);
        if (l.kind != Line::Section)
            continue;
        appendUnique(out, l.name);
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    // Lists the first section of that name only, the same one that lookup searches.
    const int sec = findSection(m_lines, section.trimmed());
    if (sec < 0)
        return out;
    const int end = sectionEnd(m_lines, sec);
    for (int i = sec + 1; i < end; ++i) {
        const Line l = Line::parse(m_lines.at(i));
        if (l.kind != Line::Key)
            continue;
        appendUnique(out, l.name);
    }
    return out;
}

bool IniFile::eraseSection(const QString &section)
{
    const QString s = section.trimmed();
    return change([&](QStringList &lines) {
        // Removes each section of that name, from its header up to the next one, with the comments
        // and blank lines between. The search starts over each time because erasing shifts the
        // line numbers.
        for (int sec = findSection(lines, s); sec >= 0; sec = findSection(lines, s))
            lines.erase(lines.begin() + sec, lines.begin() + sectionEnd(lines, sec));
    });
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    return change([&](QStringList &lines) {
        const int sec = findSection(lines, s);
        // Repeats of the key go too, or the next one would become the value that is read. sec
        // stays correct because the removed lines lie below it; if it is -1, findKey returns -1
        // and nothing is written.
        for (int at = findKey(lines, sec, k); at >= 0; at = findKey(lines, sec, k))
            lines.removeAt(at);
    });
}

} // namespace common
