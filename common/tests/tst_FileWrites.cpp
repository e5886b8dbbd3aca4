// Every file the programs write goes through common::saveWholeFile, which writes the whole new
// content beside the file and puts it in place only when every byte reached the disk. Any other
// way of opening a file for writing in the programs' sources (tests, test fixtures and fuzzers
// aside) is found here, unless it stands in the list below with the reason it is needed: each
// entry allows one statement where it stands, never a kind of write in a whole file.
//
// A scan of spellings misses what it has no rule for (a copy of a picture saved, a writer class,
// a picture a function returns): the check that decides is the one on the calls themselves,
// preloaded into the writers' tests (common/tests/writecheck, tst_WriteCheck.cpp). This scan
// stays as the early word on the common spellings, and on code no test runs.

#include "common/tests/SampleSource.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <functional>

namespace {

struct Rule
{
    const char *name;
    QRegularExpression pattern;
    // The receiver (capture 1) is an object of these types when it is no file at all.
    QStringList notFiles = {};
    // The rule holds only for a receiver (capture 1) of these types.
    QStringList onlyFor = {};
    // With it, the rule holds only where it says so of the match, given the file's code.
    std::function<bool(const QRegularExpressionMatch &, const QString &)> when = {};
};

// One statement allowed to write past the checked writer: the statement as the scan sees it
// (comments and texts out, spaces simplified), in its file, found by its rule. It allows that
// statement once: the same code written again elsewhere in the file is found all the same.
struct Allowed
{
    const char *file;   // relative to the source tree
    const char *rule;
    const char *statement;
    const char *reason;
};

const QList<Allowed> kAllowed = {
    {"common/WholeFile.cpp", "QSaveFile", "QSaveFile f(path);", "the one checked writer itself"},
    {"common/WholeFile.cpp", "device opened for writing",
     "if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return failed(f.errorString());",
     "the one checked writer itself"},
    {"common/NamedLock.cpp", "POSIX open for writing",
     "fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);",
     "the named lock file: created empty and held open for its lock, never written"},
    {"terminal/TFMain.cpp", "device opened for writing", "log.open(QIODevice::Append);",
     "the terminal's log created at start-up when missing, nothing written"},
    {"terminal/TFMain.cpp", "device opened for writing", "if (log.open(QIODevice::Append | QIODevice::Text)) {",
     "the terminal's log: one line appended for each event, kept when a line is lost"},
    {"terminal/UnsettledPasses.cpp", "file renamed",
     "if (!QFile::exists(aside)) return QFile::rename(path, aside) ? aside : QString();",
     "a damaged list of unsettled passes set aside under a name no file has: QFile::rename never "
     "replaces a file, nothing is written"},
    {"common/Workbook.cpp", "zip archive on a file",
     "zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &zipError);",
     "a workbook read from its file, opened read-only: its directory and the parts kept are read, nothing written"},
    {"timeacc/ReportRun.cpp", "QTemporaryFile", "QTemporaryFile probe(m_folder + QStringLiteral(\"\"));",
     "a run's probe that the reports folder takes a new file: empty, removed at once"},
};

const QStringList kDevices = {QStringLiteral("QBuffer"), QStringLiteral("QSerialPort"), QStringLiteral("QTcpSocket"),
                              QStringLiteral("QLocalSocket"), QStringLiteral("QProcess")};
const QStringList kPictures = {QStringLiteral("QImage"), QStringLiteral("QPixmap"), QStringLiteral("QPicture")};

const QString kWriteModes = QStringLiteral(R"(\b(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b)");

// Whether `name` holds an open mode in `code`: declared as one (a variable, member or argument of
// type OpenMode, whatever it is given), or given a mode that writes.
bool heldMode(const QString &code, const QString &name)
{
    const QString n = QRegularExpression::escape(name);
    const QRegularExpression declared(QStringLiteral(R"(\bOpenMode(?:Flag)?\b\s*(?:const\s*)?[&]?\s*\b%1\b)").arg(n));
    const QRegularExpression given(QStringLiteral(R"((?<![\w.>])%1\s*(?:\|?=|\{|\()[^;{}]*%2)").arg(n, kWriteModes));
    return declared.match(code).hasMatch() || given.match(code).hasMatch();
}

// An open whose mode, or a part of it, is held in a variable that writes (or may).
bool openWithHeldMode(const QRegularExpressionMatch &m, const QString &code)
{
    static const QRegularExpression word(QStringLiteral(R"((?<![\w:])([A-Za-z_]\w*)\b(?!\s*(?:::|\()))"));
    for (auto it = word.globalMatch(m.captured(2)); it.hasNext();) {
        if (heldMode(code, it.next().captured(1)))
            return true;
    }
    return false;
}

bool declaredAs(const QString &text, const QString &name, const QStringList &types);

// Calls that give a picture (a copy of one, a widget's image): their result saved to a file
// name writes that file.
const QString kPictureCalls = QStringLiteral(
    R"((?:grab|grabWindow|scaled|scaledToWidth|scaledToHeight|mirrored|transformed|convertToFormat|convertedTo|)"
    R"(toImage|fromImage|rgbSwapped|pixmap))");

// Whether `name` holds a picture in `code`: declared as one, or left to `auto` by a call that
// gives one (`auto small = img.scaled(64, 64);`).
bool holdsPicture(const QString &code, const QString &name)
{
    if (declaredAs(code, name, kPictures))
        return true;
    const QRegularExpression made(QStringLiteral(R"(\bauto\s*[&*]*\s*\b%1\s*(?:=|\{|\()[^;]*\b%2\s*\()")
                                      .arg(QRegularExpression::escape(name), kPictureCalls));
    return made.match(code).hasMatch();
}

// The arguments of a call, split at its own commas (not those of calls or texts inside it).
QStringList arguments(const QString &inside)
{
    QStringList out;
    QString current;
    int depth = 0;
    bool inText = false;
    for (const QChar c : inside) {
        if (c == u'"')
            inText = !inText;
        if (!inText && (c == u'(' || c == u'[' || c == u'{'))
            ++depth;
        if (!inText && (c == u')' || c == u']' || c == u'}'))
            --depth;
        if (!inText && depth == 0 && c == u',') {
            out << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    out << current.trimmed();
    return out;
}

// An fopen whose mode is not written out in the call: found unless every name in it is given
// a reading mode, and only that, in the file.
bool fopenWithHeldMode(const QRegularExpressionMatch &m, const QString &code)
{
    const QString mode = arguments(m.captured(2)).value(1);
    if (mode.isEmpty() || mode.contains(u'"'))   // a mode written out: the rule above sees it
        return false;
    static const QRegularExpression word(QStringLiteral(R"((?<![\w:.>])([A-Za-z_]\w*)\b(?!\s*(?:::|\()))"));
    bool anyName = false;
    for (auto it = word.globalMatch(mode); it.hasNext();) {
        anyName = true;
        const QString n = QRegularExpression::escape(it.next().captured(1));
        const QRegularExpression given(QStringLiteral(R"((?<![\w.>])%1\s*(?:\[\s*\d*\s*\])?\s*(?:=|\{|\()\s*\x22([^\x22]*)\x22)").arg(n));
        bool reading = false;
        for (auto g = given.globalMatch(code); g.hasNext();) {
            if (QRegularExpression(QStringLiteral("[wa+]")).match(g.next().captured(1)).hasMatch())
                return true;
            reading = true;
        }
        if (!reading)   // given elsewhere (passed in, made up): it may write
            return true;
    }
    return !anyName;
}

QList<Rule> rules()
{
    auto re = [](const char *p) { return QRegularExpression(QString::fromLatin1(p)); };
    return {
        {"device opened for writing",
         re(R"((\w+)\s*(?:\.|->)\s*open\s*\([^;]*\b(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b)"), kDevices},
        {"device opened with a held mode", re(R"((\w+)\s*(?:\.|->)\s*open\s*\(([^;]*)\))"), kDevices, {},
         [](const QRegularExpressionMatch &m, const QString &code) {
             return !QRegularExpression(kWriteModes).match(m.captured(2)).hasMatch() && openWithHeldMode(m, code);
         }},
        {"temporary file kept", re(R"(\bsetAutoRemove\s*\(\s*false\b)")},
        {"QSaveFile", re(R"(\bQSaveFile\b)")},
        {"QTemporaryFile", re(R"(\bQTemporaryFile\b)")},
        {"QFile::copy", re(R"(\bQFile::copy\s*\()")},
        {"QFile copied", re(R"((\w+)\s*(?:\.|->)\s*copy\s*\()"), {}, {QStringLiteral("QFile")}},
        {"file copied by the standard library", re(R"(\b(?:copy_file|(?:filesystem|fs)::copy)\s*\()")},
        {"C++ file stream", re(R"(\b(?:std::)?o?fstream\b)")},
        {"fopen for writing", re(R"(\b(?:fopen|freopen|fdopen)\s*\([^;]*"[^"]*[wa+][^"]*")")},
        {"fopen with a held mode", re(R"(\b(fopen|fopen64|freopen|fdopen)\s*\(([^;]*)\))"), {}, {}, fopenWithHeldMode},
        {"POSIX open for writing",
         re(R"((?:\bopen|\bopenat|\bcreat)\s*\([^;]*\b(?:O_WRONLY|O_RDWR|O_CREAT|O_APPEND|O_TRUNC)\b)")},
        {"POSIX creat", re(R"(\bcreat\s*\()")},
        {"picture writer on a file name", re(R"(\bQImageWriter\s+\w+\s*\(\s*[^&)\s])")},
        {"picture saved to a file name", re(R"((\w+)\s*(?:\.|->)\s*save\s*\(\s*[^&)\s])"), {}, {},
         [](const QRegularExpressionMatch &m, const QString &code) { return holdsPicture(code, m.captured(1)); }},
        {"picture saved to a file name",
         QRegularExpression(QStringLiteral(R"(\b%1\s*\([^;]*?\)\s*(?:\.|->)\s*save\s*\(\s*[^&)\s])").arg(kPictureCalls))},
        {"picture saved to a file name", re(R"((\w+)\s*(?:\.|->)\s*copy\s*\([^;]*?\)\s*(?:\.|->)\s*save\s*\(\s*[^&)\s])"), {}, {},
         [](const QRegularExpressionMatch &m, const QString &code) { return holdsPicture(code, m.captured(1)); }},
        {"file renamed", re(R"(\b(?:QFile|QDir)\s*::\s*rename\s*\()")},
        {"file renamed", re(R"((\w+)\s*(?:\.|->)\s*rename\s*\()"), {}, {QStringLiteral("QFile"), QStringLiteral("QDir")}},
        {"file renamed by the standard library",
         re(R"((?:\b(?:std|filesystem|fs)::|(?<![\w.>:])::|(?:^|[=(!,{?|&]\s*|\breturn\s+))(rename|renameat2?)\s*\(([^;]*)\))"), {}, {},
         // the library's rename takes two names (four with renameat): a one-argument rename is a member's
         [](const QRegularExpressionMatch &m, const QString &) { return arguments(m.captured(2)).size() >= 2; }},
        {"zip archive on a file", re(R"(\bzip_open\s*\()")},
        {"process output into a file", re(R"(\bsetStandard(?:Output|Error)File\s*\()")},
        {"printer output into a file", re(R"(\bsetOutputFileName\s*\(|\bQPdfWriter\b)")},
        {"QSettings", re(R"(\bQSettings\b)")},
    };
}

// The source without its comments and the contents of its texts, line for line.
QStringList codeLines(const QString &text)
{
    QStringList out;
    bool inBlock = false;
    for (const QString &line : text.split(u'\n')) {
        // an included header's name is no statement
        if (!inBlock && line.trimmed().startsWith(QLatin1String("#include"))) {
            out << QString();
            continue;
        }
        QString code;
        QString text;
        bool inString = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
            if (inBlock) {
                if (c == u'*' && next == u'/') {
                    inBlock = false;
                    ++i;
                }
                continue;
            }
            if (inString) {
                if (c == u'\\' && i + 1 < line.size()) {
                    text += c;
                    text += line.at(++i);
                } else if (c == u'"') {
                    // a text is no code; a file mode ("wb", "a+") is kept for the rules
                    static const QRegularExpression mode(QStringLiteral("^[rwabxet+]{1,5}$"));
                    code += (mode.match(text).hasMatch() ? text : QString()) + c;
                    inString = false;
                } else {
                    text += c;
                }
                continue;
            }
            if (c == u'/' && next == u'/')
                break;
            if (c == u'/' && next == u'*') {
                inBlock = true;
                ++i;
                continue;
            }
            if (c == u'"') {
                inString = true;
                text.clear();
            }
            code += c;
        }
        out << code;
    }
    return out;
}

struct Statement
{
    int line;   // where it begins, from 1
    QString code;
};

// The code cut into statements (at ";", "{" and "}"), so that a call written over several lines
// is seen whole.
QList<Statement> statements(const QStringList &lines)
{
    QList<Statement> out;
    QString current;
    int start = 0;
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n] + u' ';
        for (const QChar c : line) {
            if (current.trimmed().isEmpty() && !c.isSpace())
                start = n + 1;
            current += c;
            if (c == u';' || c == u'{' || c == u'}') {
                out << Statement{start, current.simplified()};
                current.clear();
            }
        }
    }
    if (!current.trimmed().isEmpty())
        out << Statement{start, current.simplified()};
    return out;
}

// Whether `name` is declared as one of `types` in the text (a variable, member or argument).
bool declaredAs(const QString &text, const QString &name, const QStringList &types)
{
    for (const QString &type : types) {
        const QRegularExpression decl(QStringLiteral(R"(\b%1\b\s*(?:<[^;]*>)?\s*[*&]?\s*\b%2\b)")
                                          .arg(type, QRegularExpression::escape(name)));
        const QRegularExpression owner(QStringLiteral(R"(<\s*%1\s*>\s*\b%2\b)").arg(type, QRegularExpression::escape(name)));
        if (decl.match(text).hasMatch() || owner.match(text).hasMatch())
            return true;
    }
    return false;
}

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct Finding
{
    QString file;
    int line;
    QString rule;
    QString code;
};

// Every way of writing a file found under `root`, outside tests, fixtures and fuzzers.
QList<Finding> scan(const QString &root)
{
    const QList<Rule> all = rules();
    QList<Finding> found;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.c")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        const QStringList parts = rel.split(u'/');
        bool skipped = false;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const QString &dir = parts[i];
            skipped = skipped || dir == QLatin1String("tests") || dir == QLatin1String("testing")
                || dir == QLatin1String("fuzz") || dir.startsWith(u'.') || dir.startsWith(QLatin1String("build"))
                || QFileInfo::exists(root + u'/' + parts.mid(0, i + 1).join(u'/') + QStringLiteral("/CMakeCache.txt"));
        }
        if (skipped)
            continue;
        const QString text = readAll(path);
        // a class's members are declared in its header
        QString declarations = text;
        const QStringList lines = codeLines(text);
        QString code = lines.join(u'\n');
        if (path.endsWith(QLatin1String(".cpp"))) {
            const QString header = readAll(path.chopped(4) + QStringLiteral(".h"));
            declarations += header;
            code += u'\n' + codeLines(header).join(u'\n');
        }
        for (const Statement &st : statements(lines)) {
            for (const Rule &r : all) {
                const QRegularExpressionMatch m = r.pattern.match(st.code);
                if (!m.hasMatch())
                    continue;
                const QString receiver = m.captured(1);
                if (!r.notFiles.isEmpty() && declaredAs(declarations, receiver, r.notFiles))
                    continue;
                if (!r.onlyFor.isEmpty() && !declaredAs(declarations, receiver, r.onlyFor))
                    continue;
                if (r.when && !r.when(m, code))
                    continue;
                found << Finding{rel, st.line, QString::fromLatin1(r.name), st.code};
            }
        }
    }
    return found;
}

QString described(const Finding &f)
{
    return QStringLiteral("%1:%2: %3: %4").arg(f.file).arg(f.line).arg(f.rule, f.code);
}

// The findings that `list` does not allow, each entry allowing one statement; in `stale` the
// entries that allowed none.
QStringList notAllowed(const QList<Finding> &found, const QList<Allowed> &list, QStringList *stale)
{
    QStringList out;
    QSet<qsizetype> used;
    for (const Finding &f : found) {
        qsizetype which = -1;
        for (qsizetype i = 0; i < list.size() && which < 0; ++i) {
            const Allowed &a = list[i];
            if (!used.contains(i) && f.file == QLatin1String(a.file) && f.rule == QLatin1String(a.rule)
                && f.code == QString::fromUtf8(a.statement))
                which = i;
        }
        if (which >= 0)
            used.insert(which);
        else
            out << described(f);
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!used.contains(i))
            *stale << QStringLiteral("%1 (%2): %3").arg(QLatin1String(list[i].file), QLatin1String(list[i].rule),
                                                        QString::fromUtf8(list[i].statement));
    }
    return out;
}

QString sourceTree()
{
    return QStringLiteral(KORV_SOURCE_TREE);
}

} // namespace

class TestFileWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rules find what they are meant to, and leave alone what writes no file.
    void rulesOnSamples_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rule");   // empty: nothing found
        QTest::newRow("QFile for writing") << QStringLiteral("QFile f(path);\nf.open(QIODevice::WriteOnly);")
                                           << QStringLiteral("device opened for writing");
        QTest::newRow("QFile appended") << QStringLiteral("QFile *f = new QFile(p);\nf->open(QIODevice::Append | QIODevice::Text);")
                                        << QStringLiteral("device opened for writing");
        QTest::newRow("QFile opened over two lines") << QStringLiteral("QFile f(path);\nif (f.open(QIODevice::Text\n           | QIODevice::WriteOnly)) {")
                                                     << QStringLiteral("device opened for writing");
        QTest::newRow("QFile for reading") << QStringLiteral("QFile f(path);\nf.open(QIODevice::ReadOnly);") << QString();
        QTest::newRow("a buffer in memory") << QStringLiteral("QBuffer buf(&bytes);\nbuf.open(QIODevice::WriteOnly);")
                                            << QString();
        QTest::newRow("a serial port") << QStringLiteral("std::unique_ptr<QSerialPort> m_port;\nm_port->open(QIODevice::ReadWrite);")
                                       << QString();
        QTest::newRow("picture to a file") << QStringLiteral("QImage img(5, 5, f);\nimg.save(path, \"JPG\");")
                                           << QStringLiteral("picture saved to a file name");
        QTest::newRow("picture into a buffer") << QStringLiteral("QImage img(5, 5, f);\nimg.save(&buf, \"JPG\");")
                                               << QString();
        QTest::newRow("a widget's picture to a file") << QStringLiteral("void TFView::shot(const QString &path)\n{\n"
                                                                      "    ui->Photo->grab().save(path, \"PNG\");\n}")
                                                      << QStringLiteral("picture saved to a file name");
        QTest::newRow("a scaled copy to a file")
            << QStringLiteral("QImage img(5, 5, f);\nimg.scaled(QSize(64, 64), Qt::KeepAspectRatio).save(path);")
            << QStringLiteral("picture saved to a file name");
        QTest::newRow("a scaled copy held, then to a file")
            << QStringLiteral("const auto small = photo.scaledToWidth(64);\nsmall.save(path, \"JPG\");")
            << QStringLiteral("picture saved to a file name");
        QTest::newRow("a part of a picture to a file") << QStringLiteral("QPixmap shot;\nshot.copy(0, 0, 64, 64).save(path);")
                                                       << QStringLiteral("picture saved to a file name");
        QTest::newRow("a copy of a workbook saved")
            << QStringLiteral("common::Workbook wb = m_template->copy();\nwb.save(path);\nm_template->copy().save(path);")
            << QString();
        QTest::newRow("a scaled copy into a buffer")
            << QStringLiteral("QImage img(5, 5, f);\nimg.scaled(64, 64).save(&buf, \"JPG\");") << QString();
        QTest::newRow("a workbook saved") << QStringLiteral("common::Workbook wb;\nwb.save(path);") << QString();
        QTest::newRow("picture writer on a path") << QStringLiteral("QImageWriter w(path, \"bmp\");")
                                                  << QStringLiteral("picture writer on a file name");
        QTest::newRow("picture writer into a buffer") << QStringLiteral("QImageWriter w(&buf, \"bmp\");") << QString();
        QTest::newRow("ofstream") << QStringLiteral("std::ofstream out(name);") << QStringLiteral("C++ file stream");
        QTest::newRow("fopen appending") << QStringLiteral("FILE *f = fopen(name, \"ab\");")
                                         << QStringLiteral("fopen for writing");
        QTest::newRow("fopen with a mode held in a variable")
            << QStringLiteral("const char *mode = \"wb\";\nFILE *f = fopen(name, mode);")
            << QStringLiteral("fopen with a held mode");
        QTest::newRow("fopen with a mode passed in")
            << QStringLiteral("FILE *openLog(const char *name, const char *how)\n{\n    return fopen(name, how);\n}")
            << QStringLiteral("fopen with a held mode");
        QTest::newRow("fopen with a reading mode held")
            << QStringLiteral("const char mode[] = \"rb\";\nFILE *f = fopen(name, mode);") << QString();
        QTest::newRow("fopen reading") << QStringLiteral("FILE *f = fopen(name, \"rb\");") << QString();
        QTest::newRow("POSIX open creating") << QStringLiteral("int fd = ::open(p, O_WRONLY | O_CREAT, 0644);")
                                             << QStringLiteral("POSIX open for writing");
        QTest::newRow("in a comment") << QStringLiteral("// f.open(QIODevice::WriteOnly) is not used") << QString();
        QTest::newRow("in a text") << QStringLiteral("log(\"std::ofstream\");") << QString();
        QTest::newRow("QSaveFile") << QStringLiteral("QSaveFile f(path);") << QStringLiteral("QSaveFile");
        QTest::newRow("copy of a file") << QStringLiteral("QFile::copy(a, b);") << QStringLiteral("QFile::copy");
        QTest::newRow("mode held in a variable")
            << QStringLiteral("QFile f(path);\nconst auto mode = QIODevice::WriteOnly;\nf.open(mode);")
            << QStringLiteral("device opened with a held mode");
        QTest::newRow("mode passed in, text added")
            << QStringLiteral("bool put(QFile &f, QIODevice::OpenMode how)\n{\n    return f.open(how | QIODevice::Text);\n}")
            << QStringLiteral("device opened with a held mode");
        QTest::newRow("reading mode held in a variable")
            << QStringLiteral("QFile f(path);\nconst auto mode = QIODevice::ReadOnly;\nf.open(mode);") << QString();
        QTest::newRow("a connection opened with its parameters")
            << QStringLiteral("db::Connection conn;\nconn.open(params);") << QString();
        QTest::newRow("temporary file kept") << QStringLiteral("m_file->setAutoRemove(false);")
                                             << QStringLiteral("temporary file kept");
        QTest::newRow("std::filesystem::copy_file")
            << QStringLiteral("std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);")
            << QStringLiteral("file copied by the standard library");
        QTest::newRow("fs::copy") << QStringLiteral("fs::copy(from, to);")
                                  << QStringLiteral("file copied by the standard library");
        QTest::newRow("std::copy of values") << QStringLiteral("std::copy(a.begin(), a.end(), b.begin());") << QString();
        QTest::newRow("QFile copied to a name") << QStringLiteral("QFile f(a);\nf.copy(b);") << QStringLiteral("QFile copied");
        QTest::newRow("QFile::rename over a file")
            << QStringLiteral("QFile::remove(path);\nif (!QFile::rename(part, path))\n    return false;")
            << QStringLiteral("file renamed");
        QTest::newRow("QFile renamed to a name") << QStringLiteral("QFile f(part);\nf.rename(path);")
                                                 << QStringLiteral("file renamed");
        QTest::newRow("rename of the C library") << QStringLiteral("if (std::rename(part, path) != 0)\n    return false;")
                                                 << QStringLiteral("file renamed by the standard library");
        QTest::newRow("something else renamed") << QStringLiteral("Catalogue c;\nc.rename(name);\nrename(name);")
                                                << QString();
        QTest::newRow("zip on a path") << QStringLiteral("zip_t *z = zip_open(name, ZIP_CREATE, &e);")
                                       << QStringLiteral("zip archive on a file");
    }
    void rulesOnSamples()
    {
        QFETCH(QString, code);
        QFETCH(QString, rule);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(common::testing::writeSample(dir.path(), QStringLiteral("area/Sample.cpp"), code));
        // a test's own files are no program's
        QVERIFY(common::testing::writeSample(dir.path(), QStringLiteral("area/tests/tst_Sample.cpp"), code));

        const QList<Finding> found = scan(dir.path());
        QStringList names;
        for (const Finding &x : found)
            names << x.file + u':' + QString::number(x.line) + u' ' + x.rule;
        if (rule.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(names.join(u'\n')));
        } else {
            QCOMPARE(found.size(), 1);
            QCOMPARE(found[0].rule, rule);
            QCOMPARE(found[0].file, QStringLiteral("area/Sample.cpp"));
        }
    }

    // An allowed write allows its own statement only: another write of the same kind in the same
    // file is found, be it a copy of the allowed one.
    void allowedWhereItStands()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(common::testing::writeSample(dir.path(), QStringLiteral("terminal/TFMain.cpp"),
                            QStringLiteral("void TFMain::start()\n{\n    QFile log(GLogFile);\n"
                                           "    log.open(QIODevice::Append);\n}\n"
                                           "void TFMain::saveCards(const QByteArray &all)\n{\n"
                                           "    QFile f(GCardFile);\n    f.open(QIODevice::WriteOnly);\n"
                                           "    f.write(all);\n}\n"
                                           "void TFMain::again()\n{\n    QFile log(GLogFile);\n"
                                           "    log.open(QIODevice::Append);\n}\n")));
        QVERIFY(common::testing::writeSample(dir.path(), QStringLiteral("timeacc/ReportRun.cpp"),
                            QStringLiteral("void ReportRun::probe()\n{\n"
                                           "    QTemporaryFile probe(m_folder + QStringLiteral(\"korv-XXXXXX.tmp\"));\n"
                                           "    probe.open();\n}\n"
                                           "void ReportRun::keep()\n{\n"
                                           "    QTemporaryFile part(m_folder + QStringLiteral(\"part-XXXXXX.xlsx\"));\n"
                                           "    part.setAutoRemove(false);\n}\n")));
        QStringList stale;
        QStringList found;
        for (const QString &line : notAllowed(scan(dir.path()), kAllowed, &stale))
            found << line.section(u':', 0, 2);
        found.sort();
        QCOMPARE(found, QStringList({u"terminal/TFMain.cpp:15: device opened for writing"_qs,
                                     u"terminal/TFMain.cpp:9: device opened for writing"_qs,
                                     u"timeacc/ReportRun.cpp:8: QTemporaryFile"_qs,
                                     u"timeacc/ReportRun.cpp:9: temporary file kept"_qs}));
    }

    // The programs write files only through the checked writer, or as the list allows.
    void onlyTheCheckedWriterWrites()
    {
        QVERIFY2(QFileInfo::exists(sourceTree() + QStringLiteral("/common/WholeFile.cpp")), qPrintable(sourceTree()));
        QStringList stale;
        const QStringList offenders = notAllowed(scan(sourceTree()), kAllowed, &stale);
        QVERIFY2(offenders.isEmpty(),
                 qPrintable(QStringLiteral("written past common::saveWholeFile:\n") + offenders.join(u'\n')));
        // an entry nothing needs any more goes from the list
        QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("allowed but not found:\n") + stale.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestFileWrites)
#include "tst_FileWrites.moc"
