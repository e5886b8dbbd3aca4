// Every dataset of the office data module (TMainDM) is run by some program: reached through the
// module (MainDM, or a TMainDM passed in) from a program's source, or by a routine of the module
// that a program calls. A dataset only tests open is dead weight that hides which statements the
// programs really run; it goes, with the tests that exercise only it, unless it is one of the few
// the module keeps on purpose (kKeptUnrun).

#include "common/tests/SampleSource.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Kept in the module for the schedule copying and other callers; no window of ours opens them.
const QStringList kKeptUnrun{QStringLiteral("QShabl"),    QStringLiteral("QAb"),       QStringLiteral("QHistUser"),
                             QStringLiteral("QFCliKind"), QStringLiteral("QStFromDep"), QStringLiteral("QCliBrig"),
                             QStringLiteral("QCliInGr")};

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The source without its comments and the contents of its texts.
QString codeOf(const QString &text)
{
    QString out;
    bool inBlock = false, inLine = false, inText = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (inBlock) {
            if (c == u'*' && next == u'/') {
                inBlock = false;
                ++i;
            }
        } else if (inLine) {
            if (c == u'\n') {
                inLine = false;
                out += c;
            }
        } else if (inText) {
            if (c == u'\\')
                ++i;
            else if (c == u'"' || c == u'\n')
                inText = false;
            if (!inText)
                out += c;
        } else if (c == u'/' && next == u'/') {
            inLine = true;
        } else if (c == u'/' && next == u'*') {
            inBlock = true;
            ++i;
        } else {
            if (c == u'"')
                inText = true;
            out += c;
        }
    }
    return out;
}

// The datasets the module declares.
QStringList datasetsOf(const QString &header)
{
    static const QRegularExpression decl(QStringLiteral(R"(\bdb::DataSet\s*\*\s*(Q\w+)\s*=\s*nullptr)"));
    QStringList out;
    for (auto it = decl.globalMatch(codeOf(header)); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// For each routine of the module (its set-up aside), the datasets its body names.
QMap<QString, QSet<QString>> routinesOf(const QString &source, const QStringList &datasets)
{
    static const QRegularExpression def(QStringLiteral(R"(\bTMainDM::(~?\w+)\s*\([^;{]*\{)"));
    const QString code = codeOf(source);
    QMap<QString, QSet<QString>> out;
    for (auto it = def.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        int depth = 1;
        qsizetype end = m.capturedEnd(0);
        while (end < code.size() && depth > 0) {
            if (code.at(end) == u'{')
                ++depth;
            else if (code.at(end) == u'}')
                --depth;
            ++end;
        }
        if (name == u"TMainDM" || name == u"~TMainDM" || name == u"createDatasets" || name == u"setDepFilter")
            continue;
        const QString body = code.mid(m.capturedEnd(0), end - m.capturedEnd(0));
        for (const QString &ds : datasets)
            if (QRegularExpression(QStringLiteral(R"(\b%1\b)").arg(ds)).match(body).hasMatch())
                out[name].insert(ds);
    }
    return out;
}

// The members of the module that the programs' sources under `root` reach: through MainDM, or
// through a TMainDM passed in. Tests, fixtures, fuzzers and build folders are no program; the
// terminal has a data module of its own by the same name.
QSet<QString> reachedMembers(const QString &root)
{
    QSet<QString> out;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        if (rel == u"core/TMainDM.h" || rel == u"core/TMainDM.cpp")
            continue;
        const QStringList parts = rel.split(u'/');
        bool skipped = parts.first() == u"terminal";
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const QString &dir = parts[i];
            skipped = skipped || dir == u"tests" || dir == u"testing" || dir == u"fuzz" || dir.startsWith(u'.')
                || dir.startsWith(QLatin1String("build"))
                || QFileInfo::exists(root + u'/' + parts.mid(0, i + 1).join(u'/') + QStringLiteral("/CMakeCache.txt"));
        }
        if (skipped)
            continue;
        const QString code = codeOf(readAll(path));
        QStringList modules{QStringLiteral("MainDM")};
        static const QRegularExpression passed(QStringLiteral(R"(\bTMainDM\s*(?:const\s*)?[&*]\s*(?:const\s+)?(\w+))"));
        for (auto m = passed.globalMatch(code); m.hasNext();)
            modules << m.next().captured(1);
        const QRegularExpression member(QStringLiteral(R"(\b(?:%1)\s*(?:->|\.)\s*(\w+))").arg(modules.join(u'|')));
        for (auto m = member.globalMatch(code); m.hasNext();)
            out.insert(m.next().captured(1));
    }
    return out;
}

// The datasets of the module under `root` that no program runs, those in `kept` aside.
QStringList unrun(const QString &root, const QStringList &kept)
{
    const QStringList datasets = datasetsOf(readAll(root + QStringLiteral("/core/TMainDM.h")));
    const QMap<QString, QSet<QString>> routines = routinesOf(readAll(root + QStringLiteral("/core/TMainDM.cpp")), datasets);
    const QSet<QString> reached = reachedMembers(root);
    QSet<QString> run;
    for (const QString &m : reached) {
        run.insert(m);
        run.unite(routines.value(m));
    }
    QStringList out;
    for (const QString &ds : datasets)
        if (!run.contains(ds) && !kept.contains(ds))
            out << ds;
    return out;
}

} // namespace

class TestDatasetsRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A module of two datasets, QA and QB, and a routine Find that opens QB: which of them a
    // program's file reaches, the datasets kept on purpose aside.
    void scanOnSamples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("unrun");
        const QStringList both{QStringLiteral("QA"), QStringLiteral("QB")};
        const QStringList none;
        QTest::newRow("through MainDM") << "area/Window.cpp" << "void W::f() { MainDM->QA->open(); }" << none
                                        << QStringList{QStringLiteral("QB")};
        QTest::newRow("through the module passed in")
            << "core/Startup.cpp" << "void run(TMainDM &dm)\n{\n    dm.QB->close();\n    dm.QA->open();\n}" << none
            << none;
        QTest::newRow("through a routine") << "area/Window.cpp" << "QString n = MainDM->Find(3);" << none
                                           << QStringList{QStringLiteral("QA")};
        QTest::newRow("a window's own dataset of the same name")
            << "area/Window.cpp" << "QA = new db::DataSet(MainDM->pFIBdbUrv, MainDM->pFIBTrUrvSel, this);\nQA->open();"
            << none << both;
        QTest::newRow("in a comment and a text") << "area/Window.cpp"
                                                 << "// MainDM->QA is not used\nlog(\"MainDM->QB\");" << none << both;
        QTest::newRow("by a test only") << "area/tests/tst_Window.cpp" << "MainDM->QA->open(); MainDM->Find(1);"
                                        << none << both;
        QTest::newRow("by the terminal's own module") << "terminal/TFMain.cpp" << "void f(TMainDM &dm) { dm.QA->open(); }"
                                                      << none << both;
        QTest::newRow("one kept on purpose, the other still caught")
            << "area/Window.cpp" << "int n = 0;" << QStringList{QStringLiteral("QB")} << QStringList{QStringLiteral("QA")};
    }
    void scanOnSamples()
    {
        QFETCH(QString, file);
        QFETCH(QString, code);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, unrun);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(common::testing::writeSample(dir.path(), QStringLiteral("core/TMainDM.h"),
                            QStringLiteral("class TMainDM\n{\n    db::DataSet *QA = nullptr;   // one\n"
                                           "    db::DataSet *QB = nullptr;\n    QString Find(int cd);\n};\n")));
        QVERIFY(common::testing::writeSample(dir.path(), QStringLiteral("core/TMainDM.cpp"),
                            QStringLiteral("void TMainDM::createDatasets()\n{\n    QA = make(\"QA\", \"select 1\");\n"
                                           "    QB = make(\"QB\", \"select 2\");\n}\n"
                                           "QString TMainDM::Find(int cd)\n{\n    if (cd) {\n        QB->open();\n    }\n"
                                           "    return QB->field(\"NAME\").toString();\n}\n")));
        QVERIFY(common::testing::writeSample(dir.path(), file, code));
        QCOMPARE(::unrun(dir.path(), kept), unrun);
    }

    // The programs run every dataset the module holds, but those it keeps on purpose.
    void everyDatasetIsRun()
    {
        const QString root = QStringLiteral(KORV_SOURCE_TREE);
        QVERIFY2(QFileInfo::exists(root + QStringLiteral("/core/TMainDM.h")), qPrintable(root));
        QVERIFY(!datasetsOf(readAll(root + QStringLiteral("/core/TMainDM.h"))).isEmpty());
        const QStringList idle = unrun(root, kKeptUnrun);
        QVERIFY2(idle.isEmpty(), qPrintable(QStringLiteral("datasets of TMainDM no program runs: ") + idle.join(u", ")));
    }
};

QTEST_GUILESS_MAIN(TestDatasetsRun)
#include "tst_DatasetsRun.moc"
