// korv-install: creates a new database for Korvantis and Vantrodel.
//
//   korv-install --database /srv/korv/urv.fdb --login admin
//   korv-install --database localhost:/srv/korv/urv.fdb --user SYSDBA --password-stdin --login admin
//   korv-install --database /srv/korv/urv.fdb --recompute-statistics     (maintenance of an existing one)
//
// Passwords never need to appear on the command line: the database password comes from
// --password-stdin or KORV_DB_PASSWORD, the senior operator's first password from
// --admin-password-stdin, KORV_ADMIN_PASSWORD or a prompt on the terminal.

#include "db/Connection.h"
#include "db/DatabaseProperties.h"
#include "db/Installer.h"
#include "db/SampleData.h"

#include "common/Clock.h"

#include <QSysInfo>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

#ifndef Q_OS_WIN
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Turns the command line into one of two jobs: creating a database, with sample rows on request,
// or recomputing index statistics on an existing one. main settles all options and passwords
// before it calls the installer, and each failure ends as one of these exit codes, which scripts
// can tell apart. Results go to standard output; errors, questions and progress go to standard
// error. Passwords piped in are read one line at a time from a single shared stream, the database
// password before the operator's. When a sample is loaded, forced writes are off during the load
// and are switched on afterwards, whether it succeeded or not.
enum ExitCode {
    ExitOk = 0,
    ExitFailed = 1,
    ExitUsage = 2,
    ExitExists = 3,
    ExitBadPath = 4,
    ExitUnreachable = 5,
    ExitLoginRefused = 6,
};

QTextStream &err()
{
    // The stream buffers its text, so callers finish with Qt::endl or Qt::flush to make it appear.
    static QTextStream s(stderr);
    return s;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QString readStdinLine()
{
    // Shared by all reads, because a text stream reads ahead: a second stream on stdin would miss
    // the lines the first had already taken into its buffer. With both password options two lines
    // are read in turn.
    static QTextStream in(stdin);
    // At the end of input the line comes back empty, which callers treat as no password given.
    QString line = in.readLine();
    // A carriage return left at the end must not become part of a password.
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

// Asks on the terminal without echoing what is typed.
QString prompt(const QString &question)
{
#ifndef Q_OS_WIN
    // Without a terminal there is nobody to answer, so an empty answer comes back at once and a
    // script does not hang.
    if (!isatty(STDIN_FILENO))
        return {};
    err() << question << Qt::flush;
    termios old {};
    // If the terminal settings cannot be read, they are left alone and the answer is still taken.
    const bool haveTerm = tcgetattr(STDIN_FILENO, &old) == 0;
    if (haveTerm) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also throws away input typed before the echo went off.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const QString answer = readStdinLine();
    // The settings outlive the program, so without this the user's shell would go on hiding what
    // is typed.
    if (haveTerm)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // The user's Enter was not echoed, so the line is ended here.
    err() << Qt::endl;
    return answer;
#else
    // On Windows no question is asked and the answer is always empty; a password then has to come
    // from stdin or the environment.
    Q_UNUSED(question);
    return {};
#endif
}

int exitCodeOf(db::InstallError::Kind kind)
{
    // There is no default branch, so the compiler can warn when a new kind has no case. Failed and
    // any such kind end as the general failure code.
    switch (kind) {
    case db::InstallError::Kind::BadOptions:
        return ExitUsage;
    case db::InstallError::Kind::DatabaseExists:
        return ExitExists;
    case db::InstallError::Kind::BadPath:
        return ExitBadPath;
    case db::InstallError::Kind::ServerUnreachable:
        return ExitUnreachable;
    case db::InstallError::Kind::LoginRefused:
        return ExitLoginRefused;
    case db::InstallError::Kind::Failed:
        break;
    }
    return ExitFailed;
}

// Despite the name, zero is accepted unless min says otherwise: "0" is fine for --extra-events but
// not for --months, which passes 1. Text that is no number or does not fit an int, such as
// 2147483648, is refused, and value then stays as it was.
bool positiveInt(const QString &text, int *value, int min = 0)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min)
        return false;
    *value = v;
    return true;
}

// The maintenance step on an existing database: fresh index statistics.
int recomputeStatistics(const QString &database, const QString &user, bool passwordFromStdin)
{
    db::ConnectParams params;
    params.database = database;
    params.user = user;
    // With --password-stdin the environment variable is not looked at, even if the line read is
    // empty.
    params.password = passwordFromStdin ? readStdinLine() : qEnvironmentVariable("KORV_DB_PASSWORD");
    // Only a server database leads to a question; for an embedded one an empty password is passed
    // on as it is.
    if (db::isServerDatabase(database) && params.password.isEmpty())
        params.password = prompt(QStringLiteral("Пароль пользователя %1 на сервере: ").arg(user));
    db::Connection conn;
    // Opening has its own try block because only there do a refused login and an unreachable
    // server get separate exit codes.
    try {
        conn.open(params);
    } catch (const db::Error &e) {
        err() << e.message() << Qt::endl;
        if (e.hasCode(db::code::LoginFailed))
            return ExitLoginRefused;
        if (e.hasCode(db::code::NetworkError))
            return ExitUnreachable;
        return ExitFailed;
    }
    try {
        // The qualifier picks the library function that works on a connection, not this function
        // of the same name; it returns the number of indexes handled.
        const int n = db::recomputeStatistics(conn);
        out() << "Статистика пересчитана, индексов: " << n << Qt::endl;
    } catch (const db::Error &e) {
        err() << "Статистика не пересчитана: " << e.message() << Qt::endl;
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to exist before the parser runs, since process() takes the arguments from it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korv-install"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Создаёт новую базу данных Korvantis: схему, начальные данные и старшего табельщика.\n"
        "Существующую базу данных не трогает."));
    p.addHelpOption();
    const QCommandLineOption dbOpt({QStringLiteral("d"), QStringLiteral("database")},
                                   QStringLiteral("Файл базы данных (встроенный сервер) или host:путь на сервере."),
                                   QStringLiteral("database"));
    const QCommandLineOption userOpt({QStringLiteral("u"), QStringLiteral("user")},
                                     QStringLiteral("Пользователь сервера (по умолчанию SYSDBA)."),
                                     QStringLiteral("user"), QStringLiteral("SYSDBA"));
    const QCommandLineOption passStdinOpt(QStringLiteral("password-stdin"),
                                          QStringLiteral("Читать пароль пользователя сервера из первой строки stdin "
                                                         "(иначе из KORV_DB_PASSWORD)."));
    const QCommandLineOption loginOpt({QStringLiteral("l"), QStringLiteral("login")},
                                      QStringLiteral("Имя старшего табельщика в системе (по умолчанию admin)."),
                                      QStringLiteral("name"), QStringLiteral("admin"));
    const QCommandLineOption adminStdinOpt(QStringLiteral("admin-password-stdin"),
                                           QStringLiteral("Читать первый пароль старшего табельщика из следующей строки "
                                                          "stdin (иначе из KORV_ADMIN_PASSWORD или с терминала)."));
    const QCommandLineOption surnameOpt(QStringLiteral("surname"), QStringLiteral("Фамилия старшего табельщика."),
                                        QStringLiteral("text"));
    const QCommandLineOption nameOpt(QStringLiteral("first-name"), QStringLiteral("Имя старшего табельщика."),
                                     QStringLiteral("text"));
    const QCommandLineOption middleOpt(QStringLiteral("middle-name"), QStringLiteral("Отчество старшего табельщика."),
                                       QStringLiteral("text"));
    const QCommandLineOption sampleOpt(QStringLiteral("sample"),
                                       QStringLiteral("Заполнить базу примерными данными (подразделения, сотрудники, "
                                                      "графики, проходы)."));
    // Defaults are text because value() returns them when the option is absent, so the number
    // checks below run on given and default values alike.
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Начальное число примерных данных."),
                                     QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption employeesOpt(QStringLiteral("employees"),
                                          QStringLiteral("Число сотрудников в примерных данных."), QStringLiteral("n"),
                                          QStringLiteral("100"));
    const QCommandLineOption monthsOpt(QStringLiteral("months"),
                                       QStringLiteral("Число месяцев графиков (по текущий месяц включительно)."),
                                       QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption extraEventsOpt(QStringLiteral("extra-events"),
                                            QStringLiteral("Добавить столько событий проходов сверх примерных "
                                                           "(для проверки на больших объёмах)."),
                                            QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption statsOpt(QStringLiteral("recompute-statistics"),
                                      QStringLiteral("Обслуживание существующей базы данных: пересчитать статистику "
                                                     "индексов (после загрузки или роста данных). Базу не создаёт."));
    p.addOptions({dbOpt, userOpt, passStdinOpt, loginOpt, adminStdinOpt, surnameOpt, nameOpt, middleOpt,
                  sampleOpt, seedOpt, employeesOpt, monthsOpt, extraEventsOpt, statsOpt});
    // Ends the program by itself for --help and for options it does not know, so the code below
    // only meets a command line that parsed.
    p.process(app);

    if (!p.positionalArguments().isEmpty()) {
        err() << "Лишние аргументы: " << p.positionalArguments().join(u' ') << Qt::endl;
        return ExitUsage;
    }
    // The database has no default, and a value of blanks counts as missing.
    if (!p.isSet(dbOpt) || p.value(dbOpt).trimmed().isEmpty()) {
        err() << "Укажите базу данных: --database <файл> или --database <host>:<путь>." << Qt::endl;
        return ExitUsage;
    }
    if (p.isSet(statsOpt)) {
        // isSet is true only for options actually typed, so the defaults of --login or --seed do
        // not trigger the refusal. An option added for creating a database belongs in this list as
        // well.
        for (const QCommandLineOption *o : {&loginOpt, &adminStdinOpt, &surnameOpt, &nameOpt, &middleOpt,
                                            &sampleOpt, &seedOpt, &employeesOpt, &monthsOpt, &extraEventsOpt}) {
            if (p.isSet(*o)) {
                // The long name comes last in names(), so -l is reported as --login.
                err() << "--recompute-statistics работает с существующей базой данных: --" << o->names().constLast()
                      << " к нему не относится." << Qt::endl;
                return ExitUsage;
            }
        }
        return recomputeStatistics(p.value(dbOpt).trimmed(), p.value(userOpt), p.isSet(passStdinOpt));
    }

    int seed = 1, employees = 0, months = 0, extraEvents = 0;
    // Evaluation stops at the first bad value; the one message therefore names all four options
    // and their limits.
    if (!positiveInt(p.value(seedOpt), &seed) || !positiveInt(p.value(employeesOpt), &employees)
        || !positiveInt(p.value(monthsOpt), &months, 1) || !positiveInt(p.value(extraEventsOpt), &extraEvents)) {
        err() << "Значения --seed, --employees, --months и --extra-events должны быть целыми числами "
                 "(--months не меньше 1)." << Qt::endl;
        return ExitUsage;
    }

    // Extra passes are attached to cardholders, and without the sample there would be none to use.
    if (extraEvents > 0 && !p.isSet(sampleOpt)) {
        err() << "--extra-events добавляет события к примерным данным: укажите и --sample." << Qt::endl;
        return ExitUsage;
    }

    db::InstallOptions o;
    o.database.database = p.value(dbOpt).trimmed();
    o.database.user = p.value(userOpt);
    const bool server = db::isServerDatabase(o.database.database);
    // This line of stdin must be read before the operator's password further down; swapping the
    // two reads would swap the passwords.
    if (p.isSet(passStdinOpt))
        o.database.password = readStdinLine();
    else
        o.database.password = qEnvironmentVariable("KORV_DB_PASSWORD");
    // An embedded database goes ahead with an empty password, a server asks for one if neither
    // stdin nor the environment supplied it.
    if (server && o.database.password.isEmpty())
        o.database.password = prompt(QStringLiteral("Пароль пользователя %1 на сервере: ").arg(o.database.user));

    o.adminLogin = p.value(loginOpt).trimmed();
    if (p.isSet(adminStdinOpt)) {
        // The next line of stdin after the database password, or the first line if
        // --password-stdin was not given.
        o.adminPassword = readStdinLine();
    } else if (qEnvironmentVariableIsSet("KORV_ADMIN_PASSWORD")) {
        // The test was whether the variable is set, not whether it has text: set but empty, it
        // asks no question and is refused by the check below.
        o.adminPassword = qEnvironmentVariable("KORV_ADMIN_PASSWORD");
    } else {
        o.adminPassword = prompt(QStringLiteral("Первый пароль старшего табельщика «%1»: ").arg(o.adminLogin));
        // Typing is hidden, so the password is asked for twice. An empty first answer, as when
        // there is no terminal, skips the second question and goes to the general message.
        if (!o.adminPassword.isEmpty()
            && prompt(QStringLiteral("Повторите пароль: ")) != o.adminPassword) {
            err() << "Пароли не совпадают." << Qt::endl;
            return ExitUsage;
        }
    }
    if (o.adminPassword.isEmpty()) {
        err() << "Не задан первый пароль старшего табельщика: --admin-password-stdin, KORV_ADMIN_PASSWORD "
                 "или ввод с терминала." << Qt::endl;
        return ExitUsage;
    }
    // Names that were not given keep the values InstallOptions starts with.
    if (p.isSet(surnameOpt))
        o.adminSurname = p.value(surnameOpt);
    if (p.isSet(nameOpt))
        o.adminFirstName = p.value(nameOpt);
    if (p.isSet(middleOpt))
        o.adminMiddleName = p.value(middleOpt);

    // Shared by the installer, the sample generator and the extra events.
    auto progress = [](qint64 done, qint64 total, const QString &step) {
        // The carriage return makes each report overwrite the one before, and the trailing blanks
        // cover what is left of a longer line.
        err() << "\r" << step << ": " << done << " / " << total << "      " << Qt::flush;
        // The line is closed only when a step is complete, so the next step starts on a new one.
        if (done >= total)
            err() << Qt::endl;
    };

    // Sample data load faster without forced writes; they are switched on once it is in.
    o.forcedWrites = !p.isSet(sampleOpt);

    db::Connection conn;
    try {
        // The same connection is used afterwards to fill in the sample.
        db::install(conn, o, progress);
    } catch (const db::InstallError &e) {
        // The leading line break moves the message off a progress line that may be half written.
        err() << Qt::endl << e.message() << Qt::endl;
        // InstallError is caught ahead of std::exception because only it carries the kind that
        // selects the exit code.
        return exitCodeOf(e.kind());
    } catch (const std::exception &e) {
        err() << Qt::endl << QString::fromUtf8(e.what()) << Qt::endl;
        return ExitFailed;
    }
    out() << "База данных создана: " << conn.params().database << Qt::endl;

    if (p.isSet(sampleOpt)) {
        try {
            db::SampleOptions so;
            // The seed was checked to be zero or more, so the conversion does not change it.
            so.seed = quint32(seed);
            so.employees = employees;
            so.months = months;
            so.passesUntilNow = true;   // no passes in the future
            // The first month also shows an absence counted in a totals column, leave passes,
            // overtime and the other accounting cases, so the demo's timesheets hold real figures.
            so.accountingCases = true;
            // Every month: absences of the types the timesheets' totals columns count, and
            // brigades for the timesheets by brigade.
            so.absences = true;
            so.brigades = true;
            // The demo checkpoint is this computer, so the terminal program starts on it.
            if (!QSysInfo::machineHostName().isEmpty())
                so.terminalComputer = QSysInfo::machineHostName();
            const db::SampleSummary sum = db::generateSampleData(conn, so, progress);
            out() << "Примерные данные: подразделений " << sum.departments << ", сотрудников " << sum.employees
                  << ", дней графиков " << sum.dayRows << ", событий проходов " << sum.passEvents << Qt::endl;
            if (extraEvents > 0) {
                // Runs after the generator because it needs the employees just written, and takes
                // the first month from its summary so the extra passes begin with the sample's own
                // period.
                const qint64 n = db::insertPassEvents(conn, extraEvents, quint32(seed), sum.firstMonth, progress);
                out() << "Дополнительных событий проходов: " << n << Qt::endl;
            }
            // Comes last, after both loads, so the extra events also profit from the faster mode.
            // A failure here lands in the handler below, which tries once more.
            db::setForcedWrites(conn.params(), true);
        } catch (const std::exception &e) {
            // The database itself is made and usable; only the sample is missing. It keeps the
            // safe write mode all the same.
            err() << Qt::endl << "Примерные данные не записаны: " << QString::fromUtf8(e.what()) << Qt::endl;
            // Guarded separately, since an exception thrown inside a handler would otherwise leave
            // main; it is reported and the exit code stays that of the failed sample.
            try {
                db::setForcedWrites(conn.params(), true);
            } catch (const std::exception &fw) {
                err() << QString::fromUtf8(fw.what()) << Qt::endl;
            }
            return ExitFailed;
        }
    }
    return ExitOk;
}
