#include "terminal/TFMain.h"

#include "common/widgets/GridKit.h"
#include "common/CardCode.h"
#include "common/Clock.h"
#include "common/ReaderLine.h"
#include "common/ReaderLink.h"
#include "common/ReaderSettings.h"
#include "common/Scrambler.h"
#include "common/FileVersion.h"
#include "common/widgets/Help.h"
#include "common/widgets/HelpViewer.h"
#include "common/widgets/Messages.h"
#include "db/DataSet.h"
#include "terminal/CameraSources.h"
#include "terminal/FrameSource.h"
#include "terminal/PassTrace.h"
#include "terminal/ServerWaitNote.h"
#include "terminal/Sound.h"
#include "common/widgets/TFCParam.h"
#include "terminal/TFFind.h"
#include "terminal/TFInsLog.h"
#include "terminal/TFParam.h"
#include "terminal/TermGlobals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPortInfo>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QSysInfo>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace term {

namespace {
const QString ReadingText = QStringLiteral("   Включен режим считывания");
const QString ReaderLostText = QStringLiteral("   Считыватель потерян: ");
// How often the lines the reader delivered are looked at to be kept.
constexpr int KeepEveryMs = 100;
// How often a lost reader is opened again.
constexpr qint64 ReopenEveryMs = 2000;
const QString ReadingOffText = QStringLiteral("   Считывание карт выключено: открыто окно настроек");
const QString LostText = QStringLiteral("   Потеря связи с базой данных! ЖДИТЕ, идет попытка восстановления... ");

// Shows date-times of the list as "dd.mm.yy hh:nn".
class DateTimeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant v = index.data(Qt::EditRole);
        if (v.metaType().id() == QMetaType::QDateTime)
            option->text = v.toDateTime().toString(QStringLiteral("dd.MM.yy HH:mm"));
    }
};

QLabel *panel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAutoFillBackground(true);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumHeight(28);
    return l;
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The card text of a reader line, as the cards are stored (empty when it holds none).
QString cardTextOf(const QString &line)
{
    return common::DecodeReaderLine(line, GReaderType, GReaderHID).value_or(QString()).toUpper();
}

// Whether a reader line carries a card code, as a reader of this type gives it.
CardCheck cardCheck(const QString &type, bool hid)
{
    return [type, hid](const QString &line) {
        return isCardText(common::DecodeReaderLine(line, type, hid).value_or(QString()));
    };
}

// The cards read and not registered, kept beside the program while they wait.
QString waitingCardsFilePath()
{
    return GProgDir + QStringLiteral("cards-waiting.txt");
}

db::ConnectParams loginParams()
{
    db::ConnectParams p;
    p.database = GIniFile->readString(ini::LoginU, ini::Database,
                                      QStringLiteral("localhost:") + GProgDir + QStringLiteral("DB/urv.fdb"));
    p.user = GIniFile->readString(ini::LoginU, ini::UserName, QStringLiteral("SYSDBA"));
    p.password = common::XorDecode(GIniFile->readString(ini::LoginU, ini::Password), terminalKey());
    return p;
}
} // namespace

TFMain::TFMain(TMainDM &dm, QWidget *parent)
    : QMainWindow(parent)
    , m_dm(dm)
    , m_loop(cardTextOf)
{
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("Корвантис. Терминал регистрации"));
    core::setHelpContext(this, 100);

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    auto tool = [this](const char *name, const QString &text) {
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumHeight(48);
        QFont f = b->font();
        f.setPointSize(f.pointSize() + 3);
        b->setFont(f);
        ToolBar1->addWidget(b);
        return b;
    };
    ToolBtnParam = tool("ToolBtnParam", QStringLiteral("    Настройки    "));
    ToolBtnFind = tool("ToolBtnFind", QStringLiteral("       Поиск       "));
    ToolBtnHelp = tool("ToolBtnHelp", QStringLiteral("     Справка     "));
    ToolBtnExit = tool("ToolBtnExit", QStringLiteral("Выход из программы"));

    auto *central = new QWidget(this);
    DBGridW = new QTableView(central);
    DBGridW->setObjectName(QStringLiteral("DBGridW"));
    gridkit::keepColumnsOnClick(DBGridW);
    DBGridW->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridW->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridW->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridW->setItemDelegate(new DateTimeDelegate(DBGridW));
    DBGridW->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGridW->horizontalHeader()->setStretchLastSection(true);
    DBGridW->verticalHeader()->hide();
    DBGridW->hide();

    auto *stLine = new QWidget(central);
    PanelSt = panel(stLine, "PanelSt", QStringLiteral("   Программа готова к работе"));
    PanelV = panel(stLine, "PanelV", QStringLiteral("Нет видео"));
    PanelV->setMinimumWidth(220);
    // A long status (a port or camera failure with its reason) takes a second line instead of
    // widening the window past the checkpoint's screen.
    PanelSt->setWordWrap(true);
    PanelV->setAlignment(Qt::AlignCenter);
    auto *stLay = new QHBoxLayout(stLine);
    stLay->setContentsMargins(0, 0, 0, 0);
    stLay->addWidget(PanelSt, 1);
    stLay->addWidget(PanelV);

    auto *termLine = new QWidget(central);
    PanelTerm = panel(termLine, "PanelTerm", QString());
    PanelVer = panel(termLine, "PanelVer", QString());
    PanelClock = panel(termLine, "PanelClock", QString());
    auto *termLay = new QHBoxLayout(termLine);
    termLay->setContentsMargins(0, 0, 0, 0);
    termLay->addWidget(PanelTerm, 1);
    termLay->addWidget(PanelVer);
    termLay->addWidget(PanelClock);
    for (QLabel *l : {PanelSt, PanelV, PanelTerm}) {
        QFont f = l->font();
        f.setPointSize(f.pointSize() + 3);
        f.setBold(true);
        l->setFont(f);
    }

    auto *lay = new QVBoxLayout(central);
    lay->addWidget(DBGridW, 1);
    lay->addStretch();
    lay->addWidget(stLine);
    lay->addWidget(termLine);
    setCentralWidget(central);

    QWork = new db::DataSet(m_dm.pFIBdbUrv, m_dm.pFIBTrUrvSel, this);
    QWork->setSelectSql(QStringLiteral(
        "select I.USER_ID, I.DATA_REG, I.TERM_ID, P.F_NAME, P.S_NAME, P.M_NAME, D.NAME DEP, J.NAME JOB\n"
        "from KORV_IN_TERMINAL I left join PERSONNEL P on P.USER_ID = I.USER_ID\n"
        "left join DEPARTMENT D on D.CODE = P.DEPARTMENT_ID\n"
        "left join PROFESSION J on J.PROFESSION_ID = P.PROFESSION_ID\n"
        "where I.TERM_ID = :pID\n"
        "order by I.DATA_REG"));
    QWork->setKeyField(QStringLiteral("USER_ID"));
    QWork->setReadOnly(true);
    QWork->addCalculated(QStringLiteral("FIO"), [](const db::DataSet &ds, int row) -> QVariant {
        if (ds.fieldAt(row, QStringLiteral("F_NAME")).isNull() && ds.fieldAt(row, QStringLiteral("S_NAME")).isNull())
            return QString();
        return QString(ds.fieldAt(row, QStringLiteral("F_NAME")).toString() + QLatin1Char(' ')
                       + ds.fieldAt(row, QStringLiteral("S_NAME")).toString() + QLatin1Char(' ')
                       + ds.fieldAt(row, QStringLiteral("M_NAME")).toString());
    });
    QWork->setDisplayLabel(QStringLiteral("DATA_REG"), QStringLiteral("Время\nрегистрации"));
    QWork->setDisplayLabel(QStringLiteral("FIO"), QStringLiteral("ФИО"));
    QWork->setDisplayLabel(QStringLiteral("DEP"), QStringLiteral("Подразделение"));
    QWork->setDisplayLabel(QStringLiteral("JOB"), QStringLiteral("Должность"));
    QWork->afterOpen = [this](db::DataSet &) { QWorkAfterOpen(); };
    DBGridW->setModel(QWork);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFMain::Timer1Timer);
    // A card read is kept as soon as it is read, whatever window is open and whatever waits,
    // and shown in its turn.
    m_keepTimer = new QTimer(this);
    m_keepTimer->setInterval(KeepEveryMs);
    connect(m_keepTimer, &QTimer::timeout, this, [this] {
        if (!m_ending)
            keepWaitingCards();
    });
    m_wake = new QTimer(this);
    m_wake->setSingleShot(true);
    m_wake->setTimerType(Qt::PreciseTimer);
    connect(m_wake, &QTimer::timeout, this, &TFMain::Timer1Timer);
    auto *clock = new QTimer(this);
    clock->setInterval(1000);
    connect(clock, &QTimer::timeout, this,
            [this] { PanelClock->setText(common::now().toString(QStringLiteral(" dd.MM.yyyy  HH:mm:ss "))); });
    clock->start();

    connect(ToolBtnParam, &QToolButton::clicked, this, &TFMain::ToolBtnParamClick);
    connect(ToolBtnFind, &QToolButton::clicked, this, &TFMain::ToolBtnFindClick);
    connect(ToolBtnHelp, &QToolButton::clicked, this, &TFMain::ToolBtnHelpClick);
    connect(ToolBtnExit, &QToolButton::clicked, this, &TFMain::ToolBtnExitClick);
    resize(1024, 700);

    m_waitNote = new ServerWaitNote(this);
    m_dm.waitShown = [note = QPointer<ServerWaitNote>(m_waitNote)](bool waiting) {
        if (note)
            note->setWaiting(waiting);
    };
}

TFMain::~TFMain()
{
    m_dm.waitShown = nullptr;
    m_ending = true;
    StopVideo();
    if (FStart)
        common::ClosePort();
}

QString TFMain::versionText() const
{
    try {
        const core::FileVersion v = core::programVersion();
        return QStringLiteral("Версия %1.%2.%3.%4").arg(v.major1).arg(v.major2).arg(v.minor1).arg(v.minor2);
    } catch (const std::exception &) {
        return QString();
    }
}

bool TFMain::FormCreate()
{
    // Settings file, version.
    if (!GIniFile)
        initProgramFolder(QCoreApplication::applicationDirPath());
    m_unsettled = std::make_unique<UnsettledQueue>(m_dm, unsettledFilePath(), std::function<qint64()>(),
                                                   [this](const QString &line) { writeLog(line); });
    PanelVer->setText(versionText());

    // Connection, with the connection dialog as the fallback.
    try {
        m_dm.connect(loginParams());
    } catch (const db::Error &first) {
        const db::ConnectParams tried = loginParams();
        TFCParam dlg(GIniFile.get(), [](const QString &p) { return common::XorEncode(p, terminalKey()); }, this);
        dlg.Sect = ini::LoginU;
        dlg.EBase->setText(tried.database);
        dlg.EUser->setText(tried.user);
        dlg.EPass->setText(tried.password);
        dlg.setReason(first.message());
        qCInfo(lcPass, "start-up: connection dialog");
        if (dlg.exec() != QDialog::Accepted)
            return false;
        try {
            m_dm.connect(loginParams());
        } catch (const db::Error &e) {
            core::showError(core::withReason(QStringLiteral("Нет соединения с базой данных!"), e), this);
            return false;
        }
    }
    try {
        m_dm.checkKorvDatabase();
    } catch (const db::Error &e) {
        core::showError(core::withReason(QStringLiteral("База данных ") + m_dm.pFIBdbUrv.params().database
                                             + QStringLiteral(" не является базой данных Корвантис!"),
                                         e),
                        this);
        return false;
    }

    // The old pass-number trigger goes and the stop-frame table is made where missing.
    m_dm.applySchemaFixes();

    // Host name.
    GHostName = QSysInfo::machineHostName();
    if (GHostName.isEmpty())
        core::showWarning(QStringLiteral("Не получен HostName компьютера!"), this);

    // This computer's row in the terminal directory, found by its host name.
    m_loop.forgetRecorded();
    GTermID = 0;
    std::optional<TerminalRow> row;
    try {
        row = m_dm.findTerminal(GHostName);
    } catch (const db::Error &e) {
        core::showError(core::withReason(QStringLiteral("Не удалось прочитать справочник терминалов!"), e), this);
        return false;
    }
    if (!row) {
        core::showWarning(QStringLiteral("Компьютер ") + GHostName
                              + QStringLiteral(" НЕ найден в справочнике мобильных терминалов!\rДобавьте компьютер в "
                                               "справочник из программы \"Корвантис\"."),
                          this);
        return false;
    }
    GTermID = row->code;
    GTermName = row->naim;
    GConfirmMode = row->confirm;
    GCamKind = row->camKind;

    // The rest of the settings, the log, the camera.
    PanelTerm->setText(QStringLiteral("  ") + GTermName);
    reloadTerminal();
    GFirstEntryIn = GIniFile->readBool(ini::Reg, ini::RegFirstIn, false);
    GSoundOn = GIniFile->readBool(ini::Reg, ini::RegSound, true);
    {
        QFile log(GLogFile);
        log.open(QIODevice::Append);   // created when missing
    }
    GVideoOn = false;
    StartVideo();

    // Passes whose commits a former run could not confirm are written now where they are missing.
    takeOverUnsettled();
    if (m_ending)
        return false;
    // The one-minute rule holds across a restart: the last pass this terminal wrote within
    // the minute, as the pass table holds it.
    try {
        if (const auto last = m_dm.lastPassWritten(GTermID, common::now().addMSecs(-CardLoop::DMin)))
            m_loop.recorded(last->first, last->second);
    } catch (const db::Error &) {
    }
    // Cards a former run left waiting are named; those read from now on are kept as they come.
    takeOverWaitingCards();

    // The reader. A note about the passes just settled stays in sight for the hold interval.
    const bool noteStands = m_loop.messageStands() && !statusIsError();
    const QString note = statusText();
    FStart = false;
    StartReading();
    if (FStart && noteStands)
        setStatus(note, false);
    if (FStart)
        openWorkList();
    else if (GReaderPort.isEmpty())
        setStatus(QStringLiteral("   Программа не готова к работе!  Выполните настройки"), true);
    qCInfo(lcPass, "start-up done");
    return true;
}

void TFMain::reloadTerminal()
{
    const TMainDM::Patience patience(m_dm);
    try {
        if (std::optional<TerminalRow> row = m_dm.terminalByCode(GTermID)) {
            GTermName = row->naim;
            GConfirmMode = row->confirm;
            GCamKind = row->camKind;
        }
    } catch (const db::Error &e) {
        setStatus(QStringLiteral("   Ошибка чтения настроек терминала: ") + e.userText(), true);
    }
}

void TFMain::setStatus(const QString &text, bool error)
{
    m_statusError = error;
    m_statusBase = text;
    PanelSt->setText(m_videoNote.isEmpty() ? text
                                           : text + QStringLiteral("   (стоп-кадр не снимается: ") + m_videoNote
                                                 + QLatin1Char(')'));
    QPalette pal = PanelTerm->palette();
    if (error || !m_videoNote.isEmpty()) {
        pal.setColor(QPalette::Window, Qt::red);
        pal.setColor(QPalette::WindowText, Qt::white);
    } else {
        pal.setColor(QPalette::WindowText, Qt::black);
    }
    PanelSt->setPalette(pal);
    PanelV->setPalette(pal);
}

QString TFMain::statusText() const
{
    return m_statusBase;
}

QString TFMain::statusLine() const
{
    return PanelSt->text();
}

void TFMain::syncTimer()
{
    const bool on = FStart && !m_dialog && !m_ending && !m_inWatchdog && !m_paused && !m_telling && !m_asking;
    if (on && !Timer1->isActive())
        Timer1->start();
    else if (!on)
        Timer1->stop();
    if (on)
        armWake();
    else
        m_wake->stop();
}

void TFMain::armWake()
{
    qint64 ms = m_loop.wakeInMs();
    if (const qint64 reopen = common::now().msecsTo(m_reopenAt); readerLost() && reopen > 0)
        ms = ms < 0 ? reopen : std::min(ms, reopen);
    // Only a moment ahead: what is due now the next poll takes (a tick that had to leave it,
    // waiting for the server, must not come round at once). A millisecond over, so that the
    // timer never finds the moment a hair short of it.
    if (ms > 0)
        m_wake->start(int(std::min<qint64>(ms + 1, Timer1->interval())));
    else
        m_wake->stop();
}

void TFMain::requestEnd()
{
    if (m_ending)
        return;
    m_ending = true;
    Timer1->stop();
    if (m_dialog)
        m_dialog->reject();
    Q_EMIT endRequested();
}

void TFMain::writeLog(const QString &text)
{
    QFile log(GLogFile);
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        log.write(text.toUtf8());
        log.write("\n");
    }
}

void TFMain::openWorkList()
{
    const TMainDM::Patience patience(m_dm);
    try {
        QWork->close();
        QWork->setParam(QStringLiteral("pID"), GTermID);
        QWork->open();
        QWork->last();
        m_presenceStale = false;
        Q_EMIT presenceRefreshed(true);
    } catch (const db::Error &e) {
        // No empty list beside the old head count: the guard is told the list is not read, on
        // the panel that shows the count, until it is read at the next refresh.
        m_presenceStale = true;
        QWork->close();
        DBGridW->hide();
        PanelTerm->setText(QStringLiteral("  ") + GTermName + QStringLiteral("   Список присутствующих не прочитан"));
        setStatus(QStringLiteral("   Ошибка чтения списка присутствующих: ") + e.userText()
                      + QStringLiteral(" Список будет прочитан снова при следующем обновлении."),
                  true);
        Q_EMIT presenceRefreshed(false);
    }
}

void TFMain::QWorkAfterOpen()
{
    DBGridW->show();
    for (int c = 0; c < QWork->columnCount(); ++c) {
        const QString name = QWork->fieldNames().value(c);
        DBGridW->setColumnHidden(c, !(name == QLatin1String("DATA_REG") || name == QLatin1String("FIO")
                                      || name == QLatin1String("DEP") || name == QLatin1String("JOB")));
    }
    // The order of the columns: time, name, department, job.
    auto *h = DBGridW->horizontalHeader();
    int pos = 0;
    for (const char *name : {"DATA_REG", "FIO", "DEP", "JOB"})
        h->moveSection(h->visualIndex(QWork->fieldIndex(QString::fromLatin1(name))), pos++);
    DBGridW->setColumnWidth(QWork->fieldIndex(QStringLiteral("DATA_REG")), 150);
    DBGridW->setColumnWidth(QWork->fieldIndex(QStringLiteral("FIO")), 320);
    DBGridW->setColumnWidth(QWork->fieldIndex(QStringLiteral("DEP")), 260);
    PanelTerm->setText(QStringLiteral("  ") + GTermName + QStringLiteral("   Кол-во сотрудников: ")
                       + QString::number(QWork->recordCount()));
}

bool TFMain::ReconnectDB()
{
    m_dm.disconnect();
    try {
        m_dm.connect(loginParams());
    } catch (const db::Error &) {
    }
    return m_dm.isConnected() && m_dm.probe();
}

bool TFMain::CheckConnDB()
{
    if (m_ending)
        return false;
    if (m_dm.probe())
        return true;
    if (m_inWatchdog)
        return false;
    m_inWatchdog = true;
    syncTimer();
    const bool wasReading = FStart;
    // Cards that wait outlive the reader's reopening (and are kept meanwhile).
    m_held += common::ReaderLine::takeQueued();
    if (FStart)
        common::ClosePort();
    const bool listWasOpen = QWork->isOpen();
    QWork->close();
    DBGridW->hide();
    setStatus(LostText, true);
    for (int n = 1; n <= 3 && !m_ending; ++n) {
        waitMs(ReconnectPauseMs);
        if (m_ending)
            break;
        setStatus(LostText + QString::number(n), true);
        qCInfo(lcPass, "watchdog: attempt %d", n);
        QCoreApplication::processEvents();
        if (ReconnectDB()) {
            reloadTerminal();
            m_inWatchdog = false;
            // A reader that was lost stays so: the loop goes on opening it again.
            if (wasReading && readerLost()) {
                FStart = true;
                showReaderLost();
            } else if (wasReading) {
                StartReading();
            }
            common::ReaderLine::putBack(std::exchange(m_held, {}));
            m_lostSaves.clear();
            if (listWasOpen || FStart)
                openWorkList();
            syncTimer();
            return true;
        }
        QCoreApplication::processEvents();
    }
    FStart = false;
    m_inWatchdog = false;
    if (!m_ending) {
        const QString stamp = common::now().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        writeLog(stamp + QStringLiteral(" потеря связи с БД, восстановить не удалось"));
        // The program ends with passes whose commits were cut off, and cards read and not
        // registered: the guard must know which to check once the database is back, and whom
        // to ask to present his card again.
        const QString cards = nameUnregistered(takeUnregistered(), QStringLiteral("нет связи с БД"));
        QStringList told;
        if (m_unsettled && !m_unsettled->isEmpty())
            told << m_unsettled->farewell();
        else if (!cards.isEmpty() || !m_lostSaves.isEmpty())
            told << QStringLiteral("Связь с БД не восстановлена, программа будет закрыта.");
        if (!cards.isEmpty())
            told << cards;
        if (!m_lostSaves.isEmpty())
            told << QStringLiteral("Не записаны регистрации, прерванные потерей связи: ") + m_lostSaves.join(QStringLiteral("; "))
                    + QStringLiteral(".\nПопросите этих сотрудников приложить карту еще раз.");
        m_lostSaves.clear();
        if (!told.isEmpty())
            core::showError(told.join(QStringLiteral("\n")), this);
        m_farewellSaid = true;
        requestEnd();
    }
    return false;
}

void TFMain::StartReading()
{
    const common::ReaderSettings rs = common::readReaderSettings(*GIniFile, 1000);
    GReaderType = rs.type;
    GReaderHID = rs.hid;
    GReaderPort = rs.port;
    Timer1->setInterval(rs.pollIntervalMs());
    THold = rs.holdSettingMs;
    GHoldTime = rs.holdMs;
    m_loop.setHoldMs(GHoldTime);
    m_readerFault.clear();
    if (GReaderPort.isEmpty()) {
        // No port set: the first serial port of the computer, remembered in the settings.
        const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
        if (!ports.isEmpty()) {
            GReaderPort = ports.first().systemLocation();
            GIniFile->writeString(common::ReaderKeys::Section, common::ReaderKeys::Port, GReaderPort);
        }
    }
    if (!GReaderPort.isEmpty()) {
        const common::PortOpenResult r = common::OpenPort(GReaderPort);
        if (r == common::PortOpenResult::Opened) {
            FStart = true;
            setStatus(ReadingText, false);
            qCInfo(lcPass, "reading cards from %s", qPrintable(GReaderPort));
        } else {
            // A port that did not open reads nothing: say so instead of "reading".
            FStart = false;
            setStatus(QStringLiteral("   Порт считывателя ") + GReaderPort + QStringLiteral(" не открыт (")
                          + common::portOpenReason(r) + QStringLiteral(")!  Выполните настройки"),
                      true);
        }
    } else {
        setStatus(QStringLiteral("   Порт считывателя не определен!  Выполните настройки"), true);
        FStart = false;
    }
    syncTimer();
}

void TFMain::StartVideo()
{
    StopVideo();
    if (GCamKind <= 0)
        return;
    CameraSettings cam;
    try {
        cam = m_dm.cameraSettings(GTermID);
    } catch (const db::Error &e) {
        setStatus(QStringLiteral("   Стоп-кадр не снимается: ") + e.message(), true);
        return;
    }
    cam.kind = GCamKind;
    cam.deviceIndex = GIniFile->readInteger(ini::DSPack, ini::DSItem, -1);
    cam.formatIndex = GIniFile->readInteger(ini::DSPack, ini::DSFilter, -1);
    m_crop = cam.crop;
    m_quality = cam.quality;
    m_frames = makeFrameSource(cam);
    QString why;
    if (m_frames && m_frames->start(&why)) {
        GVideoOn = true;
        PanelV->setText(QStringLiteral("Работает видео-захват"));
        // A camera that stops answering stays in the status line, in red, until it answers again.
        connect(m_frames.get(), &FrameSource::stateChanged, this, [this](const QString &text, bool error) {
            PanelV->setText(error ? QStringLiteral("Камера не отвечает") : QStringLiteral("Работает видео-захват"));
            m_videoNote = error ? text : QString();
            setStatus(statusText(), statusIsError());
        });
    } else {
        m_frames.reset();
        m_videoNote = why.isEmpty() ? QStringLiteral("камера не настроена") : why;
        setStatus(statusText(), statusIsError());
    }
}

void TFMain::StopVideo()
{
    if (m_frames) {
        m_frames->disconnect(this);
        m_frames->stop();
    }
    m_frames.reset();
    GVideoOn = false;
    m_videoNote.clear();
    PanelV->setText(QStringLiteral("Нет видео"));
}

void TFMain::Timer1Timer()
{
    // A tick that comes while database work waits for the server waits for the next one.
    if (m_dialog || m_ending || m_inWatchdog || m_telling || m_asking || m_dm.waitingForServer())
        return;
    // A pass whose lost transaction was still alive is tried again now and then, without
    // waiting for locks.
    if (m_unsettled && m_unsettled->retryDue()) {
        retryUnsettled();
        if (m_ending || m_inWatchdog)
            return;
    }
    watchReader();
    collectCards();
    // A message that has stood its hold interval gives way to the reading text again.
    if (m_loop.readingDue() && !readerLost()) {
        m_loop.readingShown();
        setStatus(ReadingText, false);
    }
    // Every card whose turn has come is taken now: a refused card is done with at once, so that
    // the cards behind a run of refusals wait one hold in all, not one poll interval each.
    bool took = false;
    for (;;) {
        // The card taken goes on in the file as the one being shown: one write, not two.
        m_taking = true;
        const std::optional<common::ReadLine> card = m_loop.next();
        m_taking = false;
        if (!card)
            break;
        took = true;
        Timer1->stop();
        m_wake->stop();
        qCInfo(lcPass, "card %s: taken", qPrintable(card->text));
        setCurrentCard(card);
        try {
            handleCard(*card);
        } catch (const std::exception &e) {
            // Whatever went wrong with this card, the loop goes on with the next one; the guard
            // is told which card it was.
            const auto *dbe = dynamic_cast<const db::Error *>(&e);
            refuse(QStringLiteral("   Ошибка обработки карты ") + card->text + QStringLiteral(": ")
                   + (dbe ? dbe->userText() : QString::fromLocal8Bit(e.what())));
        }
        if (!m_dialog && !m_ending)
            setCurrentCard(std::nullopt);
        if (m_dialog || m_ending || m_inWatchdog || m_telling || m_paused || !FStart)
            break;
    }
    if (took)
        syncTimer();
    else if (Timer1->isActive())
        armWake();
}

void TFMain::watchReader()
{
    if (!FStart)
        return;
    const QString fault = common::cardReader().takeFault();
    const QString stamp = common::now().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    if (!fault.isEmpty() && !readerLost()) {
        // The link has ended (the reader unplugged, its line gone): the cards already read
        // stay, the guard is told, and the port is opened again now and then.
        m_loop.take(common::ReaderLine::takeQueued());
        common::ClosePort();
        m_readerFault = fault;
        m_reopenAt = common::now().addMSecs(ReopenEveryMs);
        writeLog(stamp + QStringLiteral(" считыватель потерян: ") + fault);
        showReaderLost();
        qCInfo(lcPass, "reader lost: %s", qPrintable(fault));
        return;
    }
    if (!readerLost() || common::now() < m_reopenAt)
        return;
    m_loop.take(common::ReaderLine::takeQueued());   // an open starts the reader's queue afresh
    const common::PortOpenResult r = common::OpenPort(GReaderPort);
    if (r != common::PortOpenResult::Opened) {
        m_reopenAt = common::now().addMSecs(ReopenEveryMs);
        return;
    }
    m_readerFault.clear();
    writeLog(stamp + QStringLiteral(" считыватель подключен снова"));
    setStatus(ReadingText, false);
    qCInfo(lcPass, "reading cards from %s again", qPrintable(GReaderPort));
}

void TFMain::showReaderLost()
{
    setStatus(ReaderLostText + m_readerFault + QStringLiteral(". Идет попытка подключения..."), true);
}

void TFMain::collectCards()
{
    takeReaderLines();
    if (const int lost = common::ReaderLine::takeOverflow(); lost > 0) {
        writeLog(common::now().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                 + QStringLiteral(" не прочитано карт, приложенных подряд: %1").arg(lost));
        refuse(QStringLiteral("   Карт приложено подряд больше, чем терминал успел прочитать (%1 не прочитано)! "
                              "Приложите карту еще раз")
                   .arg(lost));
    }
}

void TFMain::takeReaderLines()
{
    m_loop.take(common::ReaderLine::takeQueued());
}

void TFMain::refuse(const QString &text)
{
    qCInfo(lcPass, "refused:%s", qPrintable(text));
    takeReaderLines();
    m_loop.refused();
    setStatus(text, true);
}

void TFMain::handleCard(const common::ReadLine &card)
{
    // The card text and its code; letters of a reader that sends them in lower case are taken
    // as the upper-case ones the cards are stored with.
    const QString text = cardTextOf(card.text);
    m_loop.readingShown();
    if (!readerLost())
        setStatus(ReadingText, false);
    if (!isCardText(text)) {
        refuse(QStringLiteral("   Не удалось прочитать код карты! Приложите карту еще раз"));
        return;
    }
    const qint32 code = common::Hex2Dec(text);

    // The card of the code: an unknown card is reported on the status line.
    std::optional<CardRow> cardRow;
    try {
        cardRow = m_dm.findCard(code);
    } catch (const db::Error &) {
        if (!CheckConnDB())
            return;
        cardRow = m_dm.findCard(code);
    }
    qCInfo(lcPass, "card %s: card row read", qPrintable(text));
    if (!cardRow) {
        refuse(QStringLiteral("   Карта не зарегистрирована в системе!"));
        return;
    }
    QString refusal;
    if (cardRow->fName == LostCardName)
        refusal = QStringLiteral("Эта карта числится как утерянная (неисправная)!");
    else if (cardRow->fName == FreeCardName)
        refusal = QStringLiteral("Это свободная карта");
    if (!refusal.isEmpty()) {
        refuse(QStringLiteral("   ") + refusal);
        return;
    }

    // The same card again within a minute.
    const QDateTime now = common::now();
    if (m_loop.tooSoon(cardRow->n)) {
        refuse(QStringLiteral("   Карта с таким номером была зарегистрирована менее минуты назад"));
        return;
    }

    // The card's holder; a card nobody holds lets no one through.
    if (!CheckConnDB())
        return;
    const std::optional<Holder> h = m_dm.findHolder(cardRow->n);
    qCInfo(lcPass, "card %s: holder read", qPrintable(text));
    if (!h) {
        refuse(QStringLiteral("   Владелец карты не найден!"));
        return;
    }

    // The guard's dialog for this pass.
    // Owned here until it is shown, so a failed lookup below leaves nothing behind.
    auto owned = std::make_unique<TFInsLog>(m_dm, this);
    TFInsLog *dlg = owned.get();
    dlg->setCardTime(card.at);
    dlg->UID = h->userId;
    dlg->CliN = cardRow->n;
    dlg->Lvl = cardRow->level;
    dlg->NHex = text;
    dlg->ETip->setText(h->kindOpis);
    dlg->EFio->setText(h->fName + QLatin1Char(' ') + h->sName + QLatin1Char(' ') + h->mName);
    if (h->indication == QLatin1String("1")) {
        dlg->ETabN->setText(h->tabN);
        if (h->departmentId.isValid())
            dlg->EDep->setText(m_dm.FindNDep(h->departmentId.toInt()));
        if (h->professionId.isValid())
            dlg->EJob->setText(m_dm.FindNJob(h->professionId.toInt()));
    }
    dlg->CliText = shortName(h->fName, h->sName, h->mName);

    // The photo, straight from the database.
    if (CheckConnDB())
        dlg->setPhoto(m_dm.photo(h->userId));
    qCInfo(lcPass, "card %s: photo read", qPrintable(text));
    if (!CheckConnDB())
        return;

    // Entry or exit.
    bool exit = false;
    if (QWork->isOpen() && QWork->locate(QStringLiteral("USER_ID"), h->userId)) {
        exit = true;
        const QDateTime reg = QWork->field(QStringLiteral("DATA_REG")).toDateTime();
        if (GFirstEntryIn && reg.isValid() && reg.date() < now.date())
            exit = false;
    }
    dlg->SBStop->setChecked(exit);
    dlg->SBStart->setChecked(!exit);
    dlg->SetLL();
    qCInfo(lcPass, "card %s: event chosen", qPrintable(text));

    // A blocked card, or one past its validity end (a dismissal ends it on the dismissal day):
    // nobody passes with it.
    if (cardRow->level == NoAccessLevel)
        dlg->SetBlocked();
    else if (cardExpired(cardRow->expires, now))
        dlg->SetBlocked(ExpiredCardText);

    // The stop frame.
    if (GVideoOn && m_frames) {
        QString why;
        const QImage frame = m_frames->stopFrame(&why);
        if (!frame.isNull()) {
            QImage shown;
            const QByteArray jpeg = stopFrameJpeg(frame, m_crop, m_quality, &shown);
            dlg->setStopFrame(shown, jpeg);
        } else if (!why.isEmpty()) {
            PanelV->setText(why);
        }
    }

    // Shown as a window-modal dialog; the loop goes on when it closes.
    m_dialog = owned.release();
    connect(dlg, &QDialog::finished, this, [this, dlg] { afterDialog(dlg); });
    connect(dlg, &TFInsLog::passWritten, this, [this, dlg](const PassResult &res) { passWritten(dlg, res); });
    connect(dlg, &TFInsLog::saveLost, this, [this, dlg] { saveLost(dlg); });
    dlg->setWindowModality(Qt::ApplicationModal);
    dlg->open();
    qCInfo(lcPass, "card %s: dialog open", qPrintable(text));
    if (GConfirmMode) {
        // The cards read since this one come to the dialog first: a confirmer's card read
        // while this person waits confirms him. Moved without a write that misses them.
        m_taking = true;
        common::ReaderLine::putBack(m_loop.takeForConfirmation());
        m_taking = false;
        keepWaitingCards();
    }
}

void TFMain::passWritten(TFInsLog *dlg, const PassResult &res)
{
    if (res.kind == PassResult::Recorded) {
        // The one-minute rule holds from the moment the pass is in the database.
        m_loop.recorded(dlg->CliN);
    } else if (res.kind == PassResult::Unknown) {
        // Kept on disk at once: a crash or power cut while it waits loses nothing.
        m_unsettled->add(dlg->record(), res.n);
    } else {
        return;
    }
    qCInfo(lcPass, "card %s: no longer waiting", qPrintable(dlg->NHex));
    if (m_current)
        setCurrentCard(std::nullopt);
}

void TFMain::saveLost(TFInsLog *dlg)
{
    const QString who = dlg->who() + QStringLiteral(", приложена ") + dlg->DT.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    writeLog(common::now().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
             + QStringLiteral(" не зарегистрирована (потеряна связь с БД, сотруднику нужно повторить регистрацию): ") + who);
    if (!m_lostSaves.contains(who))
        m_lostSaves << who;
    // Named: the card is no longer waiting.
    if (m_current)
        setCurrentCard(std::nullopt);
}

bool TFMain::connectedForSettling()
{
    return !m_ending && !m_inWatchdog && CheckConnDB();
}

void TFMain::tellSettled(const Settled &s, bool justCut)
{
    const GuardNote note = UnsettledQueue::noteOf(s, justCut);
    switch (note.kind) {
    case GuardNote::Nothing:
        break;
    case GuardNote::Status:
        // Stays in sight for the hold interval, as every message of the status line.
        m_loop.messageShown();
        setStatus(note.text, false);
        break;
    case GuardNote::Information:
        core::showInformation(note.text, this);
        break;
    case GuardNote::Error:
        // A program that is ending has named its open passes already.
        if (s.result.kind != PassResult::Unknown || !m_ending)
            core::showError(note.text, this);
        break;
    }
}

void TFMain::retryUnsettled()
{
    for (const Settled &s : m_unsettled->retry([this] { return connectedForSettling(); }))
        tellSettled(s, false);
}

void TFMain::takeOverUnsettled()
{
    const QString damaged = m_unsettled->takeOver();
    if (!damaged.isEmpty())
        core::showError(damaged, this);
    if (!m_unsettled->isEmpty())
        retryUnsettled();
}

void TFMain::afterDialog(TFInsLog *dlg)
{
    m_dialog = nullptr;
    dlg->deleteLater();
    PassResult res = dlg->result();
    const int cliN = dlg->CliN;
    const int ev = dlg->chosenEvent();
    // No card is taken until the guard has been told what became of this pass (a box of the
    // settling may stand meanwhile, and the watchdog may have brought the reader back).
    m_telling = true;
    // The cards read meanwhile are shown in turn, in the order they came; this person's card
    // read again while he was shown is no new pass, nor the confirming card read again.
    // (A program that is ending has named them already.)
    if (!m_ending) {
        m_loop.dialogClosed(dlg->NHex, dlg->passedOver(), common::ReaderLine::takeQueued(), dlg->confirmedBy());
        collectCards();
    }
    if (res.kind == PassResult::Unknown) {
        // The connection broke while the pass was being committed: settle it once it is back,
        // under the pass-event number it was given, so it is there exactly once.
        // Kept on disk at once: a crash or power cut while it waits loses nothing.
        if (!m_unsettled->contains(res.n))
            m_unsettled->add(dlg->record(), res.n);
        const Settled s = m_unsettled->settle(res.n, UnsettledQueue::SettleWaitSec, [this] { return CheckConnDB(); });
        // The one-minute rule holds from the moment the pass is known to be in the database,
        // before the guard reads about it.
        if (s.result.kind == PassResult::Recorded)
            m_loop.recorded(cliN);
        tellSettled(s, true);
        res = s.result;
    }
    m_telling = false;
    if (!m_ending)
        setCurrentCard(std::nullopt);
    if (res.kind == PassResult::Recorded && GSoundOn)
        playSound(ev == EventEntry ? GInWav : GOutWav);
    // A connection lost in the dialog is restored before the next card is taken.
    if (res.connectionLost && !m_ending && CheckConnDB() && FStart)
        openWorkList();
    // Otherwise the probe and the new presence list wait until the dialog has gone from the
    // screen: the guard's pass is done by then.
    else if (!m_ending)
        QTimer::singleShot(0, this, [this] {
            if (!m_ending && !m_dialog && !m_dm.waitingForServer() && CheckConnDB() && FStart)
                openWorkList();
        });
    syncTimer();
    qCInfo(lcPass, "card %s: handled", qPrintable(dlg->NHex));
    Q_EMIT registrationFinished(res.kind == PassResult::Recorded);
}

void TFMain::keepWaitingCards()
{
    if (!m_keeping || m_taking)
        return;
    if (!m_cardsFile)
        m_cardsFile = std::make_unique<WaitingCardsFile>(
            waitingCardsFilePath(), [](const QString &line) { return cardCheck(GReaderType, GReaderHID)(line); });
    QList<common::ReadLine> cards;
    if (m_current)
        cards << *m_current;
    // In the order they will be shown in.
    QList<common::ReadLine> lines;
    if (m_dialog)
        lines += m_dialog->passedOver();
    lines += m_held;
    lines += common::ReaderLine::queued();
    cards += m_loop.waitingWith(lines);
    // The file is written off this thread; a write that failed is said once in the log and
    // made again at the next look. None is made for what the file holds already.
    const QString failure = m_cardsFile->failure();
    if (!failure.isEmpty() && !m_keepFailed)
        writeLog(common::now().toString(QStringLiteral("dd.MM.yyyy HH:mm")) + QStringLiteral(" не удалось записать файл ")
                 + m_cardsFile->path() + QStringLiteral(": ") + failure);
    m_keepFailed = !failure.isEmpty();
    const auto same = [](const common::ReadLine &a, const common::ReadLine &b) { return a.text == b.text && a.at == b.at; };
    if (!m_keepFailed && std::equal(cards.cbegin(), cards.cend(), m_kept.cbegin(), m_kept.cend(), same))
        return;
    m_kept = cards;
    m_cardsFile->keep(cards);
}

void TFMain::setCurrentCard(const std::optional<common::ReadLine> &card)
{
    m_current = card;
    keepWaitingCards();
}

QStringList TFMain::unregistered() const
{
    QStringList cards;
    // The card being shown or looked up: once its pass has reached the database (or its
    // commit was cut off) it is no longer current.
    if (m_current) {
        if (!m_dialog)
            cards << m_loop.describe(*m_current);
        else
            cards << QStringLiteral("карта ") + m_dialog->NHex + QStringLiteral(" (") + m_dialog->CliText
                    + QStringLiteral("), приложена ") + m_current->at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    // Then the others in the order they will be shown in.
    QList<common::ReadLine> lines;
    if (m_dialog)
        lines += m_dialog->passedOver();
    lines += m_held;
    lines += common::ReaderLine::queued();
    for (const common::ReadLine &l : m_loop.waitingWith(lines))
        cards << m_loop.describe(l);
    return cards;
}

QStringList TFMain::takeUnregistered()
{
    const QStringList cards = unregistered();
    m_taking = true;
    if (m_dialog)
        m_dialog->takePassedOver();
    m_held.clear();
    common::ReaderLine::takeQueued();
    m_loop.takeAll();
    m_taking = false;
    setCurrentCard(std::nullopt);
    return cards;
}

QString TFMain::nameUnregistered(const QStringList &cards, const QString &why)
{
    if (cards.isEmpty())
        return QString();
    const QString stamp = common::now().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    for (const QString &card : cards)
        writeLog(stamp + QStringLiteral(" не зарегистрирована (") + why + QStringLiteral("): ") + card);
    return QStringLiteral("Не зарегистрированы карты, приложенные к считывателю: ") + cards.join(QStringLiteral("; "))
        + QStringLiteral(".\nПопросите этих сотрудников приложить карту еще раз.");
}

QString TFMain::checkLeftCards(const QList<common::ReadLine> &left)
{
    // Each card is looked up in the pass table: a pass of it read at or after the moment it
    // was read means it went through (the run ended after its commit, before the file said so).
    // A card whose pass waits among the unsettled ones is theirs to settle.
    QStringList cards, recorded, unknown;
    for (const common::ReadLine &l : left) {
        const QString text = cardTextOf(l.text);
        const bool unsettled = std::any_of(m_unsettled->passes().cbegin(), m_unsettled->passes().cend(),
                                           [&](const UnsettledPass &p) { return p.rec.numKd == text && p.rec.dt >= l.at; });
        if (unsettled)
            continue;
        try {
            const std::optional<CardRow> card =
                isCardText(text) && l.at.isValid() ? m_dm.findCard(common::Hex2Dec(text)) : std::nullopt;
            if (card && m_dm.passSince(card->n, l.at)) {
                recorded << m_loop.describe(l);
                continue;
            }
        } catch (const db::Error &) {
            unknown << m_loop.describe(l);
            continue;
        }
        cards << m_loop.describe(l);
    }
    const QString stamp = common::now().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    QStringList told;
    if (!recorded.isEmpty()) {
        for (const QString &card : recorded)
            writeLog(stamp + QStringLiteral(" регистрация записана (программа была прервана): ") + card);
        told << QStringLiteral("Регистрация записана: ") + recorded.join(QStringLiteral("; "))
                + QStringLiteral(". Повторять её не нужно.");
    }
    if (!unknown.isEmpty()) {
        for (const QString &card : unknown)
            writeLog(stamp + QStringLiteral(" неизвестно, записана ли регистрация (программа была прервана): ") + card);
        told << QStringLiteral("Не удалось проверить по базе данных, записана ли регистрация: ")
                + unknown.join(QStringLiteral("; ")) + QStringLiteral(". Проверьте её.");
    }
    const QString named = nameUnregistered(cards, QStringLiteral("программа была прервана"));
    if (!named.isEmpty())
        told << named;
    return told.join(QLatin1Char('\n'));
}

void TFMain::takeOverWaitingCards()
{
    // A former run that ended without a word (killed, the power gone) left the cards it had
    // read and not registered in the file.
    // What a reader of the type set gives as a card; anything else in the file is no card.
    const common::ReaderSettings rs = common::readReaderSettings(*GIniFile, 1000);
    const QList<common::ReadLine> left = loadWaitingCards(waitingCardsFilePath(), cardCheck(rs.type, rs.hid));
    const QString told = checkLeftCards(left);
    m_loop.setKeeper([this](const QList<common::ReadLine> &) { keepWaitingCards(); });
    m_keeping = true;
    m_kept = left;
    keepWaitingCards();
    m_keepTimer->start();
    // Told once the terminal reads: the box does not keep the next people waiting.
    if (!told.isEmpty())
        QTimer::singleShot(0, this, [this, told] {
            if (!m_ending)
                core::showWarning(QStringLiteral("Программа была прервана. ") + told, this);
        });
}

void TFMain::ToolBtnParamClick()
{
    // While the settings are open the terminal reads no cards and runs no camera.
    if (!CheckConnDB())
        return;
    m_paused = true;
    syncTimer();
    collectCards();   // cards read just before are shown afterwards
    if (FStart) {
        common::ClosePort();
        FStart = false;
    }
    QWork->close();
    DBGridW->hide();
    StopVideo();
    setStatus(ReadingOffText, true);
    {
        TFParam dlg(m_dm, this);
        dlg.exec();
    }
    m_paused = false;
    if (m_ending)
        return;
    // Whatever the dialog's end: camera and reader again, from the settings as they are now.
    reloadTerminal();
    StartVideo();
    StartReading();
    if (FStart && CheckConnDB())
        openWorkList();
}

void TFMain::ToolBtnFindClick()
{
    if (!CheckConnDB() || !QWork->isOpen())
        return;
    TFFind dlg(m_dm, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (!CheckConnDB())
        return;
    if (!QWork->locate(QStringLiteral("USER_ID"), dlg.UID))
        core::showInformation(QStringLiteral("В данный момент сотрудник не зарегистрирован."), this);
    else
        DBGridW->selectRow(QWork->currentRow());
}

void TFMain::openHelp(int context)
{
    QString error;
    const QString target = core::helpTarget(GHelpFile, context == 0 ? 0 : 1, context, &error);
    if (target.isEmpty()) {
        if (!error.isEmpty())
            core::showError(error, this);
        return;
    }
    core::HelpViewer::showPage(target);
}

void TFMain::ToolBtnHelpClick()
{
    openHelp(0);
}

void TFMain::ToolBtnExitClick()
{
    // Cards read and not registered yet (waiting, being looked up, held through a
    // reconnection): the guard decides whether to leave them. No card is taken while he
    // decides; those he leaves are named in the log as the window closes.
    collectCards();
    const QStringList cards = unregistered();
    if (!cards.isEmpty()) {
        m_asking = true;
        const bool wasOn = Timer1->isActive();
        Timer1->stop();
        qCInfo(lcPass, "exit asked over %d cards", int(cards.size()));
        const bool leave = core::askYesNo(QStringLiteral("Приложенные карты еще не зарегистрированы: ")
                                              + cards.join(QStringLiteral("; "))
                                              + QStringLiteral(".\nПосле выхода этих сотрудников нужно попросить "
                                                               "приложить карту еще раз.\nВыйти из программы?"),
                                          this);
        m_asking = false;
        if (!leave) {
            if (wasOn)
                syncTimer();
            return;
        }
    }
    close();
}

void TFMain::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F1) {
        openHelp(core::helpContextForF1(QApplication::focusWidget()));
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void TFMain::endAtOnce()
{
    qCInfo(lcPass, "end asked");
    m_ending = true;
    Timer1->stop();
    m_dm.stopCalls();
    QCoreApplication::exit(0);
}

void TFMain::closeEvent(QCloseEvent *e)
{
    // Every card read and not registered is named in the log (the question of "Выход" has
    // named them on screen), so that the guard can ask those people to present it again.
    nameUnregistered(takeUnregistered(), QStringLiteral("программа закрыта"));
    if (m_unsettled)
        m_unsettled->close(!m_farewellSaid);
    m_ending = true;
    Timer1->stop();
    if (m_dialog)
        m_dialog->reject();
    StopVideo();
    if (FStart) {
        common::ClosePort();
        FStart = false;
    }
    QWork->close();
    e->accept();
}

} // namespace term
