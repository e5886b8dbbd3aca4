/*
 * Turns values into xlsx XML text and back: escaped strings, numbers, cell references and part
 * paths, and keeps the table of shared strings. Strings::load and the add methods give each entry
 * a fixed index in m_entries. Saving takes three steps in order: beginSave clears the numbering,
 * savedIndex hands out a new number at the first use of an entry, and save writes the entries in
 * that new order. Entries nobody asked for are therefore left out of the written table.
 */
#include "common/XlsxInternal.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace common::xlsx {

std::string printNode(const pugi::xml_node &node)
{
    std::string s;
    StringWriter w(s);
    // format_raw adds no indentation or line breaks, so the text holds just the node and can be
    // compared or embedded as it is.
    node.print(w, "", pugi::format_raw, pugi::encoding_utf8);
    return s;
}

std::string printDocument(const pugi::xml_document &doc)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    StringWriter w(s);
    // Only the root element is printed, because the declaration has already been written above.
    doc.document_element().print(w, "", pugi::format_raw, pugi::encoding_utf8);
    return s;
}

namespace {
const char kHex[] = "0123456789ABCDEF";

// Writes a control character that XML 1.0 forbids in the escape form xlsx uses: 0x0B becomes
// _x000B_. The fixed 00 suffices because callers pass values below 0x20.
void appendControl(std::string &out, unsigned c)
{
    out += "_x00";
    out += kHex[(c >> 4) & 15];
    out += kHex[c & 15];
    out += '_';
}
} // namespace

// Converts UTF-16 to UTF-8 and escapes markup in one pass. Code units that cannot stand in XML,
// namely lone surrogates, U+FFFE and U+FFFF, are dropped.
void appendEscaped(std::string &out, const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // A raw carriage return would be turned into a line feed by an XML parser, so it is
            // written as a character reference.
            case '\r': out += "&#13;"; break;
            case '\n':
            case '\t': out += char(c); break;
            default:
                if (c < 0x20)
                    appendControl(out, c);
                else
                    out += char(c);
            }
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
                // extra step of i skips the second half.
                c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
                ++i;
            } else {
                continue;   // a lone half of a pair cannot be written
            }
        } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            continue;
        }
        if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

void appendEscaped(std::string &out, std::string_view utf8)
{
    // The input is already UTF-8, where bytes of multi-byte characters are 0x80 or above and so
    // cannot match a case here.
    for (char ch : utf8) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
}

namespace {
// Whether an escape "_xHHHH_" starts at i.
bool escapeAt(const QString &text, qsizetype i)
{
    // The escape is seven characters long, so index i + 6 must exist before it is read.
    if (i + 6 >= text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!isxdigit(text[k].unicode() < 0x80 ? text[k].unicode() : 'g'))
            return false;
    return true;
}
} // namespace

void appendText(std::string &out, const QString &text)
{
    if (!text.contains(QLatin1String("_x"))) {
        appendEscaped(out, text);
        return;
    }
    // a text that reads like an escape keeps its underscore as an escape of its own
    QString t;
    t.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The text _x0041_ is stored as _x005F_x0041_. decodeEscapes turns the first seven
        // characters back into an underscore and copies the rest, which restores the text instead
        // of giving A.
        if (escapeAt(text, i))
            t += QLatin1String("_x005F_");
        else
            t += text[i];
    }
    appendEscaped(out, t);
}

QString decodeEscapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (escapeAt(text, i)) {
            out += QChar(char16_t(text.mid(i + 2, 4).toUInt(nullptr, 16)));
            // Together with the loop's own increment this skips the seven characters of the
            // escape. Decoded output is not scanned again.
            i += 6;
            continue;
        }
        out += text[i];
    }
    return out;
}

void appendNumber(std::string &out, double v)
{
    char buf[32];
    // Whole numbers go through the integer form, since the shortest form of a double may use an
    // exponent: 100000 would come out as 1e+05. The limit keeps the cast within long long.
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
        out.append(buf, r.ptr);
        return;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

double parseNumber(const char *text)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped first. It
    // ignores the locale and stops at the first unfit character, so "12abc" gives 12; a failed or
    // out-of-range read gives 0.
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    if (*text == '+')
        ++text;
    double v = 0;
    const auto r = std::from_chars(text, text + std::strlen(text), v);
    return r.ec == std::errc() ? v : 0;
}

double numberAttribute(const pugi::xml_attribute &a, double fallback)
{
    // The fallback covers only a missing attribute; one that is present but unreadable gives 0.
    return a ? parseNumber(a.value()) : fallback;
}

void setNumberAttribute(pugi::xml_attribute a, double v)
{
    std::string s;
    appendNumber(s, v);
    a.set_value(s.c_str());
}

void appendInt(std::string &out, long long v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendCellRef(std::string &out, int row, int col)
{
    char letters[4];
    int n = 0;
    // Columns count from 1 and there is no zero digit, hence the minus one. Column 28 gives B,
    // then col becomes 1 and gives A; the letters come out last first, so they are written in
    // reverse as AB.
    while (col > 0) {
        int m = (col - 1) % 26;
        letters[n++] = char('A' + m);
        col = (col - 1) / 26;
    }
    while (n > 0)
        out += letters[--n];
    appendInt(out, row);
}

QString nodeText(const pugi::xml_node &n)
{
    return QString::fromUtf8(n.child_value());
}

// ---------- shared strings ----------

void Strings::load(std::string_view xml)
{
    pugi::xml_document doc;
    // a text of blanks alone (<t xml:space="preserve"> </t>) is kept
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single))
        throw std::runtime_error("sharedStrings");
    for (pugi::xml_node si : doc.document_element().children("si")) {
        pugi::xml_node t = si.child("t");
        if (t && !si.child("r")) {
            // every <si> keeps its own index, a repeated text too
            QString text = decodeEscapes(nodeText(t));
            quint32 i = quint32(m_entries.size());
            m_entries.push_back({text, {}});
            // The lookup keeps the first index of a repeated text, so add returns that one.
            if (!m_index.contains(text))
                m_index.insert(text, i);
            continue;
        }
        QString text;
        for (pugi::xml_node r : si.children("r"))
            text += decodeEscapes(nodeText(r.child("t")));
        std::string inner;
        // The children are kept as XML so that run formatting survives a save; the joined text
        // serves as the plain reading.
        for (pugi::xml_node c : si.children())
            inner += printNode(c);
        addRich(text, std::move(inner));
    }
}

quint32 Strings::add(const QString &text)
{
    auto it = m_index.constFind(text);
    if (it != m_index.constEnd())
        return it.value();
    quint32 i = quint32(m_entries.size());
    m_entries.push_back({text, {}});
    m_index.insert(text, i);
    return i;
}

quint32 Strings::addRich(const QString &text, std::string innerXml)
{
    // Rich entries stay out of m_index, otherwise add could return a formatted entry for a plain
    // text.
    quint32 i = quint32(m_entries.size());
    m_entries.push_back({text, std::move(innerXml)});
    return i;
}

void Strings::beginSave()
{
    // The map is sized here, so savedIndex may only be given entries that existed at this point.
    // The value -1 marks an entry not yet used.
    m_remap.assign(m_entries.size(), -1);
    m_order.clear();
}

quint32 Strings::savedIndex(quint32 i)
{
    qint32 &r = m_remap[i];
    // Requests for 2, 0, 2 return 0, 1, 0 and leave m_order as 2, 0.
    if (r < 0) {
        r = qint32(m_order.size());
        m_order.push_back(i);
    }
    return quint32(r);
}

std::string Strings::save() const
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"";
    appendInt(s, static_cast<long long>(m_order.size()));
    s += "\" uniqueCount=\"";
    appendInt(s, static_cast<long long>(m_order.size()));
    s += "\">";
    for (quint32 i : m_order) {
        const Entry &e = m_entries[i];
        if (!e.rich.empty()) {
            s += "<si>";
            s += e.rich;
            s += "</si>";
            continue;
        }
        const QString &t = e.text;
        // Without xml:space="preserve" a reader may drop blanks at the ends of the text.
        bool keepSpace = !t.isEmpty()
            && (t.front().isSpace() || t.back().isSpace() || t.contains(u'\n') || t.contains(u'\t'));
        s += keepSpace ? "<si><t xml:space=\"preserve\">" : "<si><t>";
        appendText(s, t);
        s += "</t></si>";
    }
    s += "</sst>";
    return s;
}

std::string resolveTarget(const std::string &sourcePart, const std::string &target)
{
    // A leading slash means the path counts from the package root, so the folder of the source
    // part plays no role.
    if (!target.empty() && target[0] == '/')
        return target.substr(1);
    std::string base;
    auto slash = sourcePart.rfind('/');
    if (slash != std::string::npos)
        base = sourcePart.substr(0, slash + 1);
    std::string joined = base + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        auto end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        std::string piece = joined.substr(start, end - start);
        // Each .. removes the last folder, and at the root it has no effect. From
        // xl/worksheets/sheet1.xml the target ../drawings/drawing1.xml drops worksheets and gives
        // xl/drawings/drawing1.xml.
        if (piece == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = end + 1;
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += '/';
        out += parts[i];
    }
    return out;
}

} // namespace common::xlsx
