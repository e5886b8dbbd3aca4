// Every file the programs write goes through common::saveWholeFile, which writes the whole new
// content beside the file and puts it in place only when every byte reached the disk. Any other
// way of opening a file for writing in the programs' sources (tests, test fixtures and fuzzers
// aside) is found here, unless it stands in the list below with the reason it is needed.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

struct Rule
{
    const char *name;
    QRegularExpression pattern;
    // The receiver (capture 1) is an object of these types when it is no file at all.
    QStringList notFiles = {};
    // The rule holds only for a receiver (capture 1) of these types.
    QStringList onlyFor = {};
};

struct Allowed
{
    const char *file;   // relative to the source tree
    const char *rule;
    const char *reason;
};

const QList<Allowed> kAllowed = {
    {"common/WholeFile.cpp", "QSaveFile", "the one checked writer itself"},
    {"common/WholeFile.cpp", "device opened for writing", "the one checked writer itself"},
    {"common/NamedLock.cpp", "POSIX open for writing",
     "the named lock file: created empty and held open for its lock, never written"},
    {"terminal/TFMain.cpp", "device opened for writing",
     "the terminal's log: one line appended for each event, kept when a line is lost"},
    {"timeacc/ReportRun.cpp", "QTemporaryFile",
     "a run's probe that the reports folder takes a new file: empty, removed at once"},
};

const QStringList kDevices = {QStringLiteral("QBuffer"), QStringLiteral("QSerialPort"), QStringLiteral("QTcpSocket"),
                              QStringLiteral("QLocalSocket"), QStringLiteral("QProcess")};
const QStringList kPictures = {QStringLiteral("QImage"), QStringLiteral("QPixmap"), QStringLiteral("QPicture")};

QList<Rule> rules()
{
    auto re = [](const char *p) { return QRegularExpression(QString::fromLatin1(p)); };
    return {
        {"device opened for writing",
         re(R"((\w+)\s*(?:\.|->)\s*open\s*\([^;]*\b(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b)"), kDevices},
        {"QSaveFile", re(R"(\bQSaveFile\b)")},
        {"QTemporaryFile", re(R"(\bQTemporaryFile\b)")},
        {"QFile::copy", re(R"(\bQFile::copy\s*\()")},
        {"C++ file stream", re(R"(\b(?:std::)?o?fstream\b)")},
        {"fopen for writing", re(R"(\b(?:fopen|freopen|fdopen)\s*\([^;]*"[^"]*[wa+][^"]*")")},
        {"POSIX open for writing",
         re(R"((?:\bopen|\bopenat|\bcreat)\s*\([^;]*\b(?:O_WRONLY|O_RDWR|O_CREAT|O_APPEND|O_TRUNC)\b)")},
        {"POSIX creat", re(R"(\bcreat\s*\()")},
        {"picture writer on a file name", re(R"(\bQImageWriter\s+\w+\s*\(\s*[^&)\s])")},
        {"picture saved to a file name", re(R"((\w+)\s*(?:\.|->)\s*save\s*\(\s*[^&)\s])"), {}, kPictures},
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
        if (path.endsWith(QLatin1String(".cpp")))
            declarations += readAll(path.chopped(4) + QStringLiteral(".h"));
        for (const Statement &st : statements(codeLines(text))) {
            for (const Rule &r : all) {
                const QRegularExpressionMatch m = r.pattern.match(st.code);
                if (!m.hasMatch())
                    continue;
                const QString receiver = m.captured(1);
                if (!r.notFiles.isEmpty() && declaredAs(declarations, receiver, r.notFiles))
                    continue;
                if (!r.onlyFor.isEmpty() && !declaredAs(declarations, receiver, r.onlyFor))
                    continue;
                found << Finding{rel, st.line, QString::fromLatin1(r.name), st.code};
            }
        }
    }
    return found;
}

const Allowed *allowed(const Finding &f)
{
    for (const Allowed &a : kAllowed)
        if (f.file == QLatin1String(a.file) && f.rule == QLatin1String(a.rule))
            return &a;
    return nullptr;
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
        QTest::newRow("a workbook saved") << QStringLiteral("common::Workbook wb;\nwb.save(path);") << QString();
        QTest::newRow("picture writer on a path") << QStringLiteral("QImageWriter w(path, \"bmp\");")
                                                  << QStringLiteral("picture writer on a file name");
        QTest::newRow("picture writer into a buffer") << QStringLiteral("QImageWriter w(&buf, \"bmp\");") << QString();
        QTest::newRow("ofstream") << QStringLiteral("std::ofstream out(name);") << QStringLiteral("C++ file stream");
        QTest::newRow("fopen appending") << QStringLiteral("FILE *f = fopen(name, \"ab\");")
                                         << QStringLiteral("fopen for writing");
        QTest::newRow("fopen reading") << QStringLiteral("FILE *f = fopen(name, \"rb\");") << QString();
        QTest::newRow("POSIX open creating") << QStringLiteral("int fd = ::open(p, O_WRONLY | O_CREAT, 0644);")
                                             << QStringLiteral("POSIX open for writing");
        QTest::newRow("in a comment") << QStringLiteral("// f.open(QIODevice::WriteOnly) is not used") << QString();
        QTest::newRow("in a text") << QStringLiteral("log(\"std::ofstream\");") << QString();
        QTest::newRow("QSaveFile") << QStringLiteral("QSaveFile f(path);") << QStringLiteral("QSaveFile");
        QTest::newRow("copy of a file") << QStringLiteral("QFile::copy(a, b);") << QStringLiteral("QFile::copy");
        QTest::newRow("zip on a path") << QStringLiteral("zip_t *z = zip_open(name, ZIP_CREATE, &e);")
                                       << QStringLiteral("zip archive on a file");
    }
    void rulesOnSamples()
    {
        QFETCH(QString, code);
        QFETCH(QString, rule);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("area"))));
        QFile f(dir.filePath(QStringLiteral("area/Sample.cpp")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(code.toUtf8());
        f.close();
        // a test's own files are no program's
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("area/tests"))));
        QVERIFY(QFile::copy(f.fileName(), dir.filePath(QStringLiteral("area/tests/tst_Sample.cpp"))));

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

    // The programs write files only through the checked writer, or as the list allows.
    void onlyTheCheckedWriterWrites()
    {
        QVERIFY2(QFileInfo::exists(sourceTree() + QStringLiteral("/common/WholeFile.cpp")), qPrintable(sourceTree()));
        const QList<Finding> found = scan(sourceTree());
        QStringList offenders;
        QSet<const Allowed *> used;
        for (const Finding &f : found) {
            if (const Allowed *a = allowed(f))
                used.insert(a);
            else
                offenders << QStringLiteral("%1:%2: %3: %4").arg(f.file).arg(f.line).arg(f.rule, f.code);
        }
        QVERIFY2(offenders.isEmpty(),
                 qPrintable(QStringLiteral("written past common::saveWholeFile:\n") + offenders.join(u'\n')));
        // an entry nothing needs any more goes from the list
        QStringList stale;
        for (const Allowed &a : kAllowed)
            if (!used.contains(&a))
                stale << QStringLiteral("%1 (%2)").arg(QLatin1String(a.file), QLatin1String(a.rule));
        QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("allowed but not found:\n") + stale.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestFileWrites)
#include "tst_FileWrites.moc"
