/*
 * Scans the script once from left to right, with an index that jumps over quoted text and comments
 * whole, so a terminator is looked for only between them. Each terminator found hands the piece
 * since the last one to a local lambda, which either switches the terminator or stores the trimmed
 * statement. Two helpers judge a piece: one reads a terminator change out of it, the other tells
 * whether anything would be left to execute.
 */
#include "db/SqlScript.h"

#include "db/Error.h"

#include <QRegularExpression>

namespace db {

namespace {

// True when the piece holds something besides blanks and comments.
bool hasCode(const QString &piece)
{
    const int n = piece.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = piece.at(i);
        if (c.isSpace())
            continue;
        if (c == u'/' && i + 1 < n && piece.at(i + 1) == u'*') {
            const int end = piece.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return false;
            // Stops on the closing slash; the loop's own increment then steps past it.
            i = end + 1;
            continue;
        }
        if (c == u'-' && i + 1 < n && piece.at(i + 1) == u'-') {
            const int end = piece.indexOf(u'\n', i + 2);
            if (end < 0)
                return false;
            i = end;
            continue;
        }
        return true;
    }
    return false;
}

// The new terminator when the piece is a SET TERM command, otherwise an empty text.
QString setTermArgument(const QString &piece)
{
    // Anchored at both ends, so exactly one word may follow the command. In "SET TERM ^ ;" the
    // piece ends before the semicolon and the capture is "^".
    static const QRegularExpression re(QStringLiteral("^\\s*SET\\s+TERM(?:INATOR)?\\s+(\\S+)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    // Comments before the command do not hide it.
    QString code = piece;
    static const QRegularExpression comments(QStringLiteral("/\\*.*?\\*/|--[^\\n]*"),
                                             QRegularExpression::DotMatchesEverythingOption);
    code.remove(comments);
    const QRegularExpressionMatch m = re.match(code);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

QStringList splitSqlScript(const QString &script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    const int n = script.size();
    int start = 0;   // start of the current statement
    int line = 1;

    // The terminator change is tested first, because such a piece also counts as code and would
    // otherwise be returned as a statement.
    auto finish = [&](int end) {
        const QString piece = script.mid(start, end - start);
        const QString newTerm = setTermArgument(piece);
        if (!newTerm.isEmpty())
            term = newTerm;
        else if (hasCode(piece))
            out.append(piece.trimmed());
    };

    int i = 0;
    while (i < n) {
        const QChar c = script.at(i);
        if (c == u'\n')
            ++line;
        if (c == u'\'' || c == u'"') {
            // Kept apart because the scan below advances the line count, while the error must name
            // where the quote opened.
            const int openLine = line;
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    throw Error(QStringLiteral("Незакрытая строка в тексте SQL (строка %1)").arg(openLine));
                if (script.at(j) == u'\n')
                    ++line;
                if (script.at(j) == c) {
                    // In 'it''s' the second quote is followed by another, so both are skipped and
                    // the text goes on to the last one.
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
            continue;
        }
        if (c == u'/' && i + 1 < n && script.at(i + 1) == u'*') {
            const int end = script.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                throw Error(QStringLiteral("Незакрытый комментарий в тексте SQL (строка %1)").arg(line));
            // The jump past the comment bypasses the count at the loop's top, so its line breaks
            // are added here.
            line += script.mid(i, end - i).count(u'\n');
            i = end + 2;
            continue;
        }
        if (c == u'-' && i + 1 < n && script.at(i + 1) == u'-') {
            const int end = script.indexOf(u'\n', i + 2);
            i = end < 0 ? n : end;   // the line break itself is counted above
            continue;
        }
        if (QStringView(script).mid(i, term.size()) == term) {
            // With "SET TERM !! ;" the old length 1 must be skipped; the new length 2 would
            // swallow the next character.
            const int termSize = int(term.size());   // finish() may change the terminator
            finish(i);
            i += termSize;
            start = i;
            continue;
        }
        ++i;
    }
    const QString rest = script.mid(start);
    if (!setTermArgument(rest).isEmpty())
        throw Error(QStringLiteral("Команда SET TERM без завершающего символа в конце текста SQL"));
    if (hasCode(rest))
        out.append(rest.trimmed());
    return out;
}

} // namespace db
