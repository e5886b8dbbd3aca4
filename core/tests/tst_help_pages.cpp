// The help pages beside both programs, read as files: each contents names every page of its
// folder once, under the page's own title; every link leads to a page that exists; and every
// message that a page's "Сообщения" section quotes is a text of the programs' sources.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// The macro must expand to a plain string literal. The sources and help pages are read from this
// folder at run time, so it has to exist where the test runs.
const QString kSource = QStringLiteral(KORV_SOURCE_DIR);

// A file that can't be opened gives an empty string, the same as an empty file; the contents test
// relies on this to spot missing pages.
QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The text of a piece of a page: tags dropped, entities and blanks as a reader sees them.
QString plain(QString html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // Tags go before the entities are decoded; the other way round, text written as &lt;b&gt;
    // would turn into a tag and vanish.
    html.remove(tag);
    html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    html.replace(QStringLiteral("&laquo;"), QStringLiteral("«"));
    html.replace(QStringLiteral("&raquo;"), QStringLiteral("»"));
    // Decoded last, so that &amp;lt; ends as the visible &lt; and isn't decoded twice.
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html.simplified();
}

// Takes the first element of that name, up to its nearest closing tag and across line breaks; the
// result is empty when there is none.
QString element(const QString &html, const QString &name)
{
    const QRegularExpression re(u"<"_qs + name + u"[^>]*>(.*?)</"_qs + name + u'>',
                                QRegularExpression::DotMatchesEverythingOption);
    return plain(re.match(html).captured(1));
}

struct Link
{
    QString target;   // file name, without an anchor
    QString text;
};

QList<Link> links(const QString &html)
{
    // Group 1 is the target up to any #, group 2 the anchor, group 3 the text. A link to
    // "page.html#top" gives "page.html", and one to "#top" gives an empty target, which callers
    // have to allow for.
    static const QRegularExpression a(QStringLiteral("<a\\s+href=\"([^\"#]*)(#[^\"]*)?\"[^>]*>(.*?)</a>"),
                                      QRegularExpression::DotMatchesEverythingOption);
    QList<Link> out;
    for (auto m = a.globalMatch(html); m.hasNext();) {
        const auto hit = m.next();
        if (hit.captured(1).contains(u':'))
            continue;   // a page elsewhere (http: …), not one of the folder
        out.append({hit.captured(1), plain(hit.captured(3))});
    }
    return out;
}

QStringList pagesOf(const QString &folder)
{
    QStringList pages = QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    // The contents page is what the others are checked against, so it isn't expected to list
    // itself.
    pages.removeAll(QStringLiteral("index.html"));
    return pages;
}

// The string literals of a C++ file, with the literals that only glue joins into one text
// ("a" "b", u"a"_qs + u"b"_qs, QStringLiteral("a") + QStringLiteral("b")); escapes resolved.
QStringList cppLiterals(const QString &code)
{
    // Matched against the code between one literal's closing quote and the next one's opening
    // quote. For u"a"_qs + u"b"_qs that is `_qs + u`, which joins them; a comma, a semicolon or
    // another name doesn't match and ends the text. A comment in between is part of the gap and
    // ends it too.
    static const QRegularExpression glue(QStringLiteral(
        "^(?:_qs|_s|_L1)?[\\s+()]*(?:(?:QStringLiteral|QLatin1String|QLatin1StringView|QString::fromUtf8|QString)"
        "\\s*\\(\\s*)?(?:u8|u|L|U)?$"));
    QStringList out;
    QString current;
    bool open = false;        // `current` may still be joined by the next literal
    qsizetype gapStart = 0;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = code[i];
        // Comments are skipped first, since a quote or apostrophe inside one would otherwise open
        // a literal and shift the pairing of those after it.
        if (c == u'/' && i + 1 < n && code[i + 1] == u'/') {
            while (i < n && code[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && code[i + 1] == u'*') {
            const qsizetype end = code.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == u'\'') {
            // In 1'000 the apostrophe opens nothing; taken as a character literal it would swallow
            // the code up to the next apostrophe.
            if (i > 0 && code[i - 1].isDigit() && i + 1 < n && code[i + 1].isDigit()) {
                ++i;   // a digit separator
                continue;
            }
            // Skipped whole so that '"' doesn't start a string; stepping over the character after
            // a backslash keeps '\'' from ending too early.
            for (++i; i < n && code[i] != u'\''; ++i)
                if (code[i] == u'\\')
                    ++i;
            ++i;
            continue;
        }
        if (c != u'"') {
            ++i;
            continue;
        }
        // Has to be cut out before i moves through the literal, while it still points at the
        // opening quote.
        const QString gap = code.mid(gapStart, i - gapStart);
        QString text;
        for (++i; i < n && code[i] != u'"'; ++i) {
            if (code[i] != u'\\') {
                text += code[i];
                continue;
            }
            ++i;
            if (i >= n)
                break;
            const QChar e = code[i];
            // Line breaks and tabs become blanks, which programTexts folds later; an escaped quote
            // or backslash stands for itself.
            text += e == u'n' || e == u't' || e == u'r' ? QChar(u' ') : e;
        }
        ++i;
        gapStart = i;
        // A text is put out when the next literal turns out not to continue it, which is why the
        // last one needs the flush after the loop.
        if (open && glue.match(gap).hasMatch()) {
            current += text;
        } else {
            if (open)
                out << current;
            current = text;
        }
        open = true;
    }
    if (open)
        out << current;
    return out;
}

QStringList uiStrings(const QString &xml)
{
    static const QRegularExpression str(QStringLiteral("<string[^>]*>(.*?)</string>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (auto m = str.globalMatch(xml); m.hasNext();)
        out << plain(m.next().captured(1));
    return out;
}

// Every text of the programs' own sources (their tests left out), blanks simplified, one text
// per line.
const QString &programTexts()
{
    // Built on the first call and kept, so the sources are scanned once for both folders.
    static const QString texts = [] {
        QStringList all;
        for (const char *folder : {"common", "db", "core", "personnel", "schedules", "timeacc", "reports", "terminal"}) {
            QDirIterator it(kSource + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h"),
                                                                      QStringLiteral("*.ui")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                // Compared as parts of the path below the source folder, so a parent folder that
                // happens to be called "tests" doesn't exclude everything.
                const QStringList parts = QDir(kSource).relativeFilePath(path).split(u'/');
                if (parts.contains(QStringLiteral("tests")) || parts.contains(QStringLiteral("testing"))
                    || parts.contains(QStringLiteral("fuzz")))
                    continue;
                const QString text = readAll(path);
                for (const QString &s : path.endsWith(QStringLiteral(".ui")) ? uiStrings(text) : cppLiterals(text))
                    all << s.simplified();
            }
        }
        // simplified() has removed line breaks inside the texts, so a searched piece without a
        // line break can't match across two of them.
        return all.join(u'\n');
    }();
    return texts;
}

struct Quote
{
    QString page;
    QString text;
};

// The messages a page's "Сообщения" section quotes: in each item, the «…» before the first
// dash that is outside a quote (what follows the dash explains). An ellipsis inside a quote
// stands for what the program puts in (a name, a path, a number); quotation marks inside a
// quote are straight ones.
QList<Quote> quotedMessages(const QString &page, const QString &html)
{
    const qsizetype start = html.indexOf(QStringLiteral("<h2>Сообщения</h2>"));
    if (start < 0)
        return {};
    // Starting 4 characters on steps past this section's own <h2>, which would otherwise be found
    // again and leave the section empty.
    qsizetype end = html.indexOf(QStringLiteral("<h2"), start + 4);
    if (end < 0)
        end = html.size();
    static const QRegularExpression item(QStringLiteral("<li>(.*?)</li>"), QRegularExpression::DotMatchesEverythingOption);
    QList<Quote> out;
    for (auto m = item.globalMatch(html.mid(start, end - start)); m.hasNext();) {
        const QString li = plain(m.next().captured(1));
        // Nesting level of the quotes; the outer marks are dropped and inner ones kept. From «a
        // «b» c» — «d» comes the single text a «b» c, as the dash at level 0 ends the item.
        int depth = 0;
        QString text;
        for (qsizetype i = 0; i < li.size(); ++i) {
            const QChar c = li[i];
            if (c == u'«') {
                if (depth++ > 0)
                    text += c;
            } else if (c == u'»') {
                if (--depth > 0) {
                    text += c;
                } else {
                    out.append({page, text});
                    text.clear();
                    // A closing mark without an opening one takes the level to -1; without the
                    // reset the next quote would be missed.
                    depth = 0;
                }
            } else if (depth > 0) {
                // Tested before the dash, so a dash inside a quote stays part of the message.
                text += c;
            } else if (c == u'—') {
                break;
            }
        }
    }
    return out;
}

} // namespace

// Both tests run once per help folder. The first compares the contents with the pages on disk, the
// second the quoted messages with the texts collected from the sources.
class TstHelpPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void contentsNamesEachPageOnce_data();
    void contentsNamesEachPageOnce();
    void quotedMessagesAreTheProgramsTexts_data();
    void quotedMessagesAreTheProgramsTexts();
};

void TstHelpPages::contentsNamesEachPageOnce_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("office") << kSource + QStringLiteral("/core/help");
    QTest::newRow("terminal") << kSource + QStringLiteral("/terminal/help");
}

void TstHelpPages::contentsNamesEachPageOnce()
{
    QFETCH(QString, folder);
    const QString index = readAll(folder + QStringLiteral("/index.html"));
    QVERIFY2(!index.isEmpty(), qPrintable(folder + QStringLiteral(": no contents")));
    const QStringList pages = pagesOf(folder);
    // Guards against a wrong folder, for which the loops over the pages would find nothing to
    // complain about.
    QVERIFY(pages.size() > 3);

    // Problems are collected over both loops and judged at the end, so a failure names all cases
    // of its kind. The first check that fails returns, and broken links come first.
    QStringList broken, twice, wrongTitle, unlisted;
    QHash<QString, int> listed;
    for (const Link &l : links(index)) {
        if (l.target == QLatin1String("index.html"))
            continue;
        // Counting starts at 0 for a new key; testing for exactly 2 reports a page once even if it
        // is listed three times.
        if (++listed[l.target] == 2)
            twice << l.target;
        const QString page = readAll(folder + u'/' + l.target);
        if (page.isEmpty()) {
            broken << l.target;
            continue;
        }
        const QString title = element(page, QStringLiteral("title"));
        // The link text, the page's title and its h1 all have to be the same.
        if (l.text != title || element(page, QStringLiteral("h1")) != title)
            wrongTitle << l.target + QStringLiteral(" listed as «") + l.text + QStringLiteral("», titled «") + title
                    + u'»';
    }
    // Links between the pages lead somewhere too.
    QHash<QString, QString> titles;
    QStringList sameTitle;
    for (const QString &p : pages) {
        const QString html = readAll(folder + u'/' + p);
        // An empty target is an anchor within the same page. Links back to index.html are checked
        // here like the rest.
        for (const Link &l : links(html))
            if (!l.target.isEmpty() && !QFile::exists(folder + u'/' + l.target))
                broken << p + QStringLiteral(" → ") + l.target;
        if (!listed.contains(p))
            unlisted << p;
        const QString title = element(html, QStringLiteral("title"));
        if (titles.contains(title))
            sameTitle << titles.value(title) + QStringLiteral(" and ") + p + QStringLiteral(": «") + title + u'»';
        // Replaces the earlier page, so a third page with the same title is reported against the
        // second.
        titles.insert(title, p);
    }
    QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("links to no page: ") + broken.join(QStringLiteral(", "))));
    QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("listed more than once: ") + twice.join(QStringLiteral(", "))));
    QVERIFY2(unlisted.isEmpty(), qPrintable(QStringLiteral("not in the contents: ") + unlisted.join(QStringLiteral(", "))));
    QVERIFY2(sameTitle.isEmpty(), qPrintable(QStringLiteral("one title, several pages: ") + sameTitle.join(QStringLiteral("; "))));
    QVERIFY2(wrongTitle.isEmpty(), qPrintable(wrongTitle.join(QStringLiteral("; "))));
}

void TstHelpPages::quotedMessagesAreTheProgramsTexts_data()
{
    // Both tests cover the same folders, so the rows are shared.
    contentsNamesEachPageOnce_data();
}

void TstHelpPages::quotedMessagesAreTheProgramsTexts()
{
    QFETCH(QString, folder);
    const QString &texts = programTexts();
    QVERIFY(texts.contains(QStringLiteral("Удалить запись?")));   // the sources were read
    QStringList unknown;
    int quotes = 0;
    for (const QString &p : pagesOf(folder)) {
        for (const Quote &q : quotedMessages(p, readAll(folder + u'/' + p))) {
            ++quotes;
            // An ellipsis splits the quote, and the pieces are looked up separately: a "…" b gives
            // a and b once the straight quotes are trimmed. They need not come from the same
            // program text.
            for (const QString &piece : q.text.split(u'…')) {
                // The quotation marks around a name belong to what the program puts in.
                QString part = piece.simplified();
                // Quotes and blanks are stripped in one loop because removing one can uncover the
                // other.
                while (part.startsWith(u'"') || part.startsWith(u' '))
                    part.remove(0, 1);
                while (part.endsWith(u'"') || part.endsWith(u' '))
                    part.chop(1);
                // A piece is empty when the ellipsis starts or ends the quote, and there is
                // nothing to look up.
                if (!part.isEmpty() && !texts.contains(part)) {
                    unknown << p + QStringLiteral(": «") + q.text + u'»';
                    break;
                }
            }
        }
    }
    QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("texts the programs never show:\n") + unknown.join(u'\n')));
    // If the section heading changed, quotedMessages would return nothing and the test would pass
    // unnoticed; this minimum prevents that for the office pages.
    if (folder.endsWith(QStringLiteral("core/help")))
        QVERIFY(quotes > 100);   // the sections were found
}

QTEST_GUILESS_MAIN(TstHelpPages)
#include "tst_help_pages.moc"
