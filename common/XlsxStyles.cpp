/*
 * Parses, edits and writes the styles part of an xlsx workbook. load splits the XML into one text
 * record per font, fill, border and cell format, and keeps sections it does not edit as raw XML
 * for save to write back. A style is an index into m_xfs, whose records point by index into the
 * other lists. apply builds changed records from an old format and interns them, so an existing
 * index keeps its meaning, while info reads a format through a cache parallel to m_xfs. load or
 * initDefault must run first, because apply and info fall back to format 0.
 */
#include "common/XlsxInternal.h"

#include <stdexcept>

namespace common::xlsx {

namespace {

// Goes through load just as a file's own styles do, so a new workbook starts with one font, border
// and cell format at index 0 and two fills.
const char kDefaultStyles[] =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/>"
    "<family val=\"2\"/><charset val=\"204\"/><scheme val=\"minor\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "<dxfs count=\"0\"/><tableStyles count=\"0\"/>"
    "</styleSheet>";

struct BuiltinFormat
{
    int id;
    const char *code;
};
// Searched in both directions, id to code and code to id. Ids left out here, such as 5 to 8, read
// as General unless the file defines them. The backslash in the code of id 13 keeps two question
// marks and a slash from being read as a trigraph.
const BuiltinFormat kBuiltinFormats[] = {
    {0, "General"},  {1, "0"},         {2, "0.00"},        {3, "#,##0"},      {4, "#,##0.00"},
    {9, "0%"},       {10, "0.00%"},    {11, "0.00E+00"},   {12, "# ?/?"},     {13, "# ?\?/??"},
    {14, "mm-dd-yy"}, {15, "d-mmm-yy"}, {16, "d-mmm"},     {17, "mmm-yy"},    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"}, {20, "h:mm"}, {21, "h:mm:ss"}, {22, "m/d/yy h:mm"},
    {37, "#,##0 ;(#,##0)"}, {38, "#,##0 ;[Red](#,##0)"}, {39, "#,##0.00;(#,##0.00)"},
    {40, "#,##0.00;[Red](#,##0.00)"}, {45, "mm:ss"}, {46, "[h]:mm:ss"}, {47, "mmss.0"},
    {48, "##0.0E+0"}, {49, "@"},
};

pugi::xml_node firstChild(pugi::xml_document &doc, const std::string &snippet)
{
    // load_buffer copies the snippet, but the returned node is only a handle into doc, so the
    // caller must keep doc alive for as long as it uses the node.
    if (!doc.load_buffer(snippet.data(), snippet.size()))
        throw std::runtime_error("style record");
    return doc.first_child();
}

void setFlag(pugi::xml_node n, const char *name)
{
    // An existing attribute is overwritten in place, since two attributes of the same name would
    // be malformed XML.
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        a = n.append_attribute(name);
    a.set_value("1");
}

void setAttr(pugi::xml_node n, const char *name, const QString &value)
{
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        a = n.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}

bool flagOn(const pugi::xml_node &n)
{
    // A missing element means off, an element without val means on, and otherwise val decides:
    // <b/> is on, <b val="0"/> is off.
    if (!n)
        return false;
    pugi::xml_attribute v = n.attribute("val");
    return !v || v.as_bool(true);
}

// Inserts a font child after the first of `after` present, else first.
pugi::xml_node fontChild(pugi::xml_node font, const char *name, std::initializer_list<const char *> after)
{
    // An element already in the font is reused where it stands, so its position does not change.
    pugi::xml_node c = font.child(name);
    if (c)
        return c;
    // The list runs from the nearest predecessor to the farthest. For a font holding b and i but
    // no sz, the search for sz meets i before b and inserts after i, giving b, i, sz, which is the
    // order the schema asks for.
    for (const char *a : after)
        if (pugi::xml_node prev = font.child(a))
            return font.insert_child_after(name, prev);
    return font.prepend_child(name);
}

} // namespace

void Styles::load(std::string_view xml)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size()))
        throw std::runtime_error("styles");
    pugi::xml_node root = doc.document_element();
    // The root attributes include the namespace declarations. Keeping them lets prefixes used
    // inside raw sections such as extLst still resolve when save writes them under a new root
    // element.
    m_rootAttrs.clear();
    for (pugi::xml_attribute a : root.attributes()) {
        m_rootAttrs += ' ';
        m_rootAttrs += a.name();
        m_rootAttrs += "=\"";
        appendEscaped(m_rootAttrs, std::string_view(a.value()));
        m_rootAttrs += '"';
    }
    for (pugi::xml_node f : root.child("numFmts").children("numFmt"))
        m_numFmts[f.attribute("numFmtId").as_int()] = QString::fromUtf8(f.attribute("formatCode").value());
    auto loadList = [](pugi::xml_node list, const char *item, std::vector<std::string> &vec,
                       std::unordered_map<std::string, int> &ix) {
        // A duplicate record still gets its own slot in vec, because cell formats refer to records
        // by position. emplace ignores the second key, so later interning of that text finds the
        // first position. Records A, B, A fill slots 0, 1, 2 while the index maps A to 0.
        for (pugi::xml_node c : list.children(item)) {
            std::string s = printNode(c);
            ix.emplace(s, int(vec.size()));
            vec.push_back(std::move(s));
        }
    };
    loadList(root.child("fonts"), "font", m_fonts, m_fontIx);
    loadList(root.child("fills"), "fill", m_fills, m_fillIx);
    loadList(root.child("borders"), "border", m_borders, m_borderIx);
    loadList(root.child("cellXfs"), "xf", m_xfs, m_xfIx);
    // An absent section becomes an empty string, which save can append without any effect.
    auto raw = [&](const char *name) { return root.child(name) ? printNode(root.child(name)) : std::string(); };
    m_cellStyleXfs = raw("cellStyleXfs");
    m_cellStyles = raw("cellStyles");
    m_dxfs = raw("dxfs");
    m_tableStyles = raw("tableStyles");
    m_colors = raw("colors");
    m_extLst = raw("extLst");
    // The fallbacks below make index 0 valid in the font, fill, border and format lists, which is
    // what the out-of-range handling in apply and info relies on.
    if (m_fonts.empty())
        internFont("<font><sz val=\"11\"/><name val=\"Calibri\"/></font>");
    if (m_fills.empty())
        internFill("<fill><patternFill patternType=\"none\"/></fill>");
    // Spreadsheet programs reserve fill 0 for none and fill 1 for gray125. When the file has no
    // fills, the step above adds index 0 and this one adds index 1.
    if (m_fills.size() < 2)
        internFill("<fill><patternFill patternType=\"gray125\"/></fill>");
    if (m_borders.empty())
        internBorder("<border><left/><right/><top/><bottom/><diagonal/></border>");
    if (m_cellStyleXfs.empty())
        m_cellStyleXfs = "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
    if (m_xfs.empty())
        internXf("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>");
    // Gives each loaded format an empty cache slot; the lists filled above do not touch m_info,
    // and from here on internXf keeps the two sizes equal.
    m_info.assign(m_xfs.size(), std::nullopt);
}

void Styles::initDefault()
{
    // sizeof counts the terminating zero, which is not part of the XML, hence the minus one.
    load(std::string_view(kDefaultStyles, sizeof kDefaultStyles - 1));
}

std::string Styles::save() const
{
    // The sections follow the sequence fixed by the spreadsheet schema, from numFmts to extLst, so
    // they must not be reordered. m_rootAttrs already starts with a space when it is not empty.
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet";
    s += m_rootAttrs;
    s += '>';
    if (!m_numFmts.empty()) {
        s += "<numFmts count=\"";
        appendInt(s, static_cast<long long>(m_numFmts.size()));
        s += "\">";
        for (const auto &[id, code] : m_numFmts) {
            s += "<numFmt numFmtId=\"";
            appendInt(s, id);
            s += "\" formatCode=\"";
            appendEscaped(s, code);
            s += "\"/>";
        }
        s += "</numFmts>";
    }
    auto list = [&](const char *name, const std::vector<std::string> &vec) {
        s += '<';
        s += name;
        s += " count=\"";
        appendInt(s, static_cast<long long>(vec.size()));
        s += "\">";
        for (const std::string &e : vec)
            s += e;
        s += "</";
        s += name;
        s += '>';
    };
    list("fonts", m_fonts);
    list("fills", m_fills);
    list("borders", m_borders);
    s += m_cellStyleXfs;
    list("cellXfs", m_xfs);
    s += m_cellStyles;
    s += m_dxfs;
    s += m_tableStyles;
    s += m_colors;
    s += m_extLst;
    s += "</styleSheet>";
    return s;
}

int Styles::internFont(const std::string &s)
{
    // The current size is offered as the index of a new record. If the text is already known,
    // emplace changes nothing and the earlier index comes back. Matching is by exact text, so the
    // same font with its attributes in another order counts as a different record.
    auto [it, added] = m_fontIx.emplace(s, int(m_fonts.size()));
    if (added)
        m_fonts.push_back(s);
    return it->second;
}

int Styles::internFill(const std::string &s)
{
    auto [it, added] = m_fillIx.emplace(s, int(m_fills.size()));
    if (added)
        m_fills.push_back(s);
    return it->second;
}

int Styles::internBorder(const std::string &s)
{
    auto [it, added] = m_borderIx.emplace(s, int(m_borders.size()));
    if (added)
        m_borders.push_back(s);
    return it->second;
}

quint32 Styles::internXf(const std::string &s)
{
    auto [it, added] = m_xfIx.emplace(s, int(m_xfs.size()));
    if (added) {
        m_xfs.push_back(s);
        // m_info must grow together with m_xfs, because info uses the same index for both.
        m_info.push_back(std::nullopt);
    }
    return quint32(it->second);
}

QString Styles::numFmtCode(int id) const
{
    // Codes from the file are looked up before the built-in table, so a file that defines a
    // built-in id itself gets its own code back.
    auto it = m_numFmts.find(id);
    if (it != m_numFmts.end())
        return it->second;
    for (const BuiltinFormat &b : kBuiltinFormats)
        if (b.id == id)
            return QString::fromLatin1(b.code);
    return QStringLiteral("General");
}

int Styles::numFmtId(const QString &code)
{
    for (const BuiltinFormat &b : kBuiltinFormats)
        if (code == QLatin1String(b.code))
            return b.id;
    // Custom ids start at 164, as lower ones are reserved for built-in formats. The scan looks for
    // an equal code and the highest id at once: with 164 and 170 taken, an unknown code is stored
    // under 171.
    int maxId = 163;
    for (const auto &[id, c] : m_numFmts) {
        if (c == code)
            return id;
        maxId = qMax(maxId, id);
    }
    m_numFmts[maxId + 1] = code;
    return maxId + 1;
}

quint32 Styles::apply(quint32 xfIndex, const StyleEdit &e)
{
    if (xfIndex >= m_xfs.size())
        xfIndex = 0;
    // The edit works on a parsed copy of the record. Other cells may share this index, so the
    // stored text stays untouched and the result is interned at the end.
    pugi::xml_document xd;
    pugi::xml_node xf = firstChild(xd, m_xfs[xfIndex]);

    if (e.bold || e.italic || e.size || e.fontRgb) {
        int fid = xf.attribute("fontId").as_int();
        if (fid < 0 || fid >= int(m_fonts.size()))
            fid = 0;
        pugi::xml_document fd;
        pugi::xml_node font = firstChild(fd, m_fonts[fid]);
        // An unset option leaves the property alone, while a set one first removes the old
        // element, so true never yields two and false leaves none.
        if (e.bold) {
            font.remove_child("b");
            if (*e.bold)
                font.prepend_child("b");
        }
        if (e.italic) {
            font.remove_child("i");
            if (*e.italic) {
                // The schema wants i directly after b, so it goes first only when the font has no
                // b.
                if (pugi::xml_node b = font.child("b"))
                    font.insert_child_after("i", b);
                else
                    font.prepend_child("i");
            }
        }
        if (e.size) {
            pugi::xml_node sz = fontChild(font, "sz", {"vertAlign", "u", "shadow", "outline", "extend",
                                                       "condense", "strike", "i", "b"});
            sz.remove_attribute("val");
            setNumberAttribute(sz.append_attribute("val"), *e.size);
        }
        if (e.fontRgb) {
            pugi::xml_node color = fontChild(font, "color", {"sz", "vertAlign", "u", "strike", "i", "b"});
            // A colour may be given as theme, indexed or tint instead of rgb. All attributes are
            // cleared so that no older one competes with the new rgb value.
            while (color.first_attribute())
                color.remove_attribute(color.first_attribute());
            color.append_attribute("rgb").set_value(e.fontRgb->toLatin1().constData());
        }
        xf.remove_attribute("fontId");
        xf.append_attribute("fontId").set_value(internFont(printNode(font)));
        setFlag(xf, "applyFont");
    }
    if (e.fillRgb) {
        std::string fill;
        // An empty colour means no fill. Otherwise the pattern is solid, where the visible cell
        // colour is fgColor and not bgColor.
        if (e.fillRgb->isEmpty()) {
            fill = "<fill><patternFill patternType=\"none\"/></fill>";
        } else {
            fill = "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"";
            fill += e.fillRgb->toStdString();
            fill += "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
        }
        xf.remove_attribute("fillId");
        xf.append_attribute("fillId").set_value(internFill(fill));
        setFlag(xf, "applyFill");
    }
    if (e.border) {
        int bid = xf.attribute("borderId").as_int();
        if (bid < 0 || bid >= int(m_borders.size()))
            bid = 0;
        pugi::xml_document bd;
        pugi::xml_node border = firstChild(bd, m_borders[bid]);
        // The border is written anew in this sequence, since the schema fixes the order of its
        // children.
        static const char *const order[] = {"start", "end", "left", "right", "top", "bottom",
                                            "diagonal", "vertical", "horizontal"};
        std::string out = "<border";
        // Attributes such as diagonalUp sit on the border element itself and would be lost without
        // this copy.
        for (pugi::xml_attribute a : border.attributes()) {
            out += ' ';
            out += a.name();
            out += "=\"";
            appendEscaped(out, std::string_view(a.value()));
            out += '"';
        }
        out += '>';
        for (const char *name : order) {
            bool edge = std::string_view(name) == "left" || std::string_view(name) == "right"
                || std::string_view(name) == "top" || std::string_view(name) == "bottom";
            pugi::xml_node c = border.child(name);
            // Only the four outer edges are changed. Other children are copied as they are, and
            // diagonal is written even when the old border had none.
            if (!edge) {
                if (c)
                    out += printNode(c);
                else if (std::string_view(name) == "diagonal")
                    out += "<diagonal/>";
                continue;
            }
            // An empty style name clears the edge by writing it as an empty element.
            if (e.border->isEmpty()) {
                out += '<';
                out += name;
                out += "/>";
                continue;
            }
            out += '<';
            out += name;
            out += " style=\"";
            out += e.border->toStdString();
            out += "\">";
            // A new line style keeps the colour the edge had. With "thin" on a border whose left
            // edge alone is red, left stays red and the other three get indexed colour 64.
            if (c && c.child("color"))
                out += printNode(c.child("color"));
            else
                out += "<color indexed=\"64\"/>";
            out += "</";
            out += name;
            out += '>';
        }
        out += "</border>";
        xf.remove_attribute("borderId");
        xf.append_attribute("borderId").set_value(internBorder(out));
        setFlag(xf, "applyBorder");
    }
    if (e.hAlign || e.vAlign || e.wrap) {
        pugi::xml_node al = xf.child("alignment");
        // alignment must come before protection inside xf, so a new one is put in front.
        if (!al)
            al = xf.prepend_child("alignment");
        auto set = [&](const char *name, const std::optional<QString> &v) {
            // Three cases: an unset value keeps the attribute, an empty one or "general" removes
            // it so the default applies, and another value replaces it.
            if (!v)
                return;
            al.remove_attribute(name);
            if (!v->isEmpty() && *v != QLatin1String("general"))
                al.append_attribute(name).set_value(v->toLatin1().constData());
        };
        set("horizontal", e.hAlign);
        set("vertical", e.vAlign);
        if (e.wrap) {
            al.remove_attribute("wrapText");
            if (*e.wrap)
                al.append_attribute("wrapText").set_value("1");
        }
        setFlag(xf, "applyAlignment");
    }
    if (e.numFmt) {
        xf.remove_attribute("numFmtId");
        // numFmtId may register a new code in m_numFmts, so this step can change more than the
        // format record.
        xf.prepend_attribute("numFmtId").set_value(numFmtId(*e.numFmt));
        setFlag(xf, "applyNumberFormat");
    }
    if (e.quotePrefix) {
        xf.remove_attribute("quotePrefix");
        if (*e.quotePrefix)
            setAttr(xf, "quotePrefix", QStringLiteral("1"));
    }
    // If the resulting text equals a known format, its index is returned and m_xfs does not grow.
    return internXf(printNode(xf));
}

const Styles::XfInfo &Styles::info(quint32 xfIndex)
{
    if (xfIndex >= m_xfs.size())
        xfIndex = 0;
    // Filled on first request and reused afterwards. Callers get a reference into m_info, so it
    // must not be held across a call to apply, which can grow that vector and move its elements.
    std::optional<XfInfo> &slot = m_info[xfIndex];
    if (slot)
        return *slot;
    XfInfo inf;
    pugi::xml_document xd;
    pugi::xml_node xf = firstChild(xd, m_xfs[xfIndex]);
    inf.numFmtId = xf.attribute("numFmtId").as_int();
    inf.quotePrefix = xf.attribute("quotePrefix").as_bool();
    inf.wrap = xf.child("alignment").attribute("wrapText").as_bool();
    int fid = xf.attribute("fontId").as_int();
    if (fid >= 0 && fid < int(m_fonts.size())) {
        pugi::xml_document fd;
        pugi::xml_node font = firstChild(fd, m_fonts[fid]);
        inf.bold = flagOn(font.child("b"));
        // Without an sz element fontSize keeps the default of XfInfo; an sz without val counts as
        // 11.
        if (pugi::xml_node sz = font.child("sz"))
            inf.fontSize = numberAttribute(sz.attribute("val"), 11);
    }
    slot = inf;
    return *slot;
}

} // namespace common::xlsx
