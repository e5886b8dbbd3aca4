#include "timeacc/TFReportRun.h"

#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/TFErrList.h"
#include "core/TMainDM.h"
#include "db/ServerWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace {
ErrorListScript *g_errorScript = nullptr;
const char *const BusyProperty = "korvRunBusy";
int g_serverPatience = 30;
} // namespace

int TFReportRun::serverPatience()
{
    return g_serverPatience;
}

void TFReportRun::setServerPatience(int seconds)
{
    g_serverPatience = std::max(seconds, 1);
}

// While the run works, the form stays: its close and the Esc key are refused with a word on
// why, and no other key reaches its controls (they are disabled meanwhile). Keys and clicks of
// other windows, the help key among them, go on as usual.
class TFReportRun::CloseFilter : public QObject
{
public:
    explicit CloseFilter(QWidget *form) : QObject(form), m_form(form) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !m_form || (w != m_form && !m_form->isAncestorOf(w)))
            return false;
        switch (event->type()) {
        case QEvent::Close:
            if (w != m_form)
                return false;
            event->ignore();
            explain();
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                explain();
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            return true;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_form;
    bool m_explaining = false;

    void explain()
    {
        if (m_explaining)
            return;
        m_explaining = true;
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        core::showInformation(TFReportRun::stillRunningText(), m_form);
        QApplication::restoreOverrideCursor();
        m_explaining = false;
    }
};

QString TFReportRun::stillRunningText()
{
    return QStringLiteral("Идет формирование отчета. Окно можно будет закрыть, когда оно закончится.");
}

TFReportRun::TFReportRun(QWidget *form, QLabel *status, QProgressBar *bar, QString openFailed)
    : m_form(form), m_status(status), m_bar(bar), m_openFailed(std::move(openFailed))
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (MainDM) {
        QPointer<QWidget> owner = form;
        m_wait = std::make_unique<db::ServerWait>(MainDM->pFIBdbUrv, g_serverPatience, [owner](int seconds) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            const bool stop = core::askYesNo(
                QStringLiteral("Сервер базы данных не отвечает уже %1 с. Прервать формирование отчета?").arg(seconds),
                owner);
            QApplication::restoreOverrideCursor();
            return stop;
        });
    }
    if (!form)
        return;
    form->setProperty(BusyProperty, true);
    m_filter = new CloseFilter(form);
    qApp->installEventFilter(m_filter);
    // Every control that takes input is disabled; the status label and the bar stay as they are.
    for (QWidget *w : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w == status || w == bar || !w->isEnabled())
            continue;
        w->setEnabled(false);
        m_disabled << w;
    }
    // A status label or bar inside a disabled container would look disabled: keep them lit.
    for (QWidget *keep : {static_cast<QWidget *>(status), static_cast<QWidget *>(bar)})
        if (keep) {
            for (QWidget *p = keep->parentWidget(); p && p != form; p = p->parentWidget())
                if (m_disabled.contains(p)) {
                    p->setEnabled(true);
                    m_disabled.removeAll(p);
                    for (QWidget *sib : p->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                        if (sib != keep && sib->isEnabled() && !sib->isAncestorOf(keep)) {
                            sib->setEnabled(false);
                            m_disabled << sib;
                        }
                }
        }
}

TFReportRun::~TFReportRun()
{
    m_wait.reset();
    for (const QPointer<QWidget> &w : m_disabled)
        if (w)
            w->setEnabled(true);
    qApp->removeEventFilter(m_filter);
    if (m_form)
        m_form->setProperty(BusyProperty, false);
    delete m_filter;
    if (m_status)
        m_status->clear();
    if (m_bar)
        m_bar->setValue(0);
    QApplication::restoreOverrideCursor();
}

bool TFReportRun::isBusy(const QWidget *form)
{
    return form && form->property(BusyProperty).toBool();
}

timeacc::RunHooks TFReportRun::hooks() const
{
    timeacc::RunHooks h;
    // Repaints, and keys and clicks: the form's controls are disabled and its close and Esc
    // answered (CloseFilter), so nothing of it waits to act once the run is over.
    auto serve = [] { QCoreApplication::processEvents(); };
    QPointer<QWidget> form = m_form;
    QPointer<QLabel> status = m_status;
    QPointer<QProgressBar> bar = m_bar;
    h.status = [status, serve](const QString &text) {
        if (status)
            status->setText(text);
        serve();
    };
    h.progress = [bar, serve](int value, int maximum) {
        if (bar) {
            // No maximum is no progress: an empty bar (a range of 0..0 would animate as busy).
            const int top = std::max(maximum, 1);
            if (bar->maximum() != top)
                bar->setRange(0, top);
            bar->setValue(maximum > 0 ? std::clamp(value, 0, top) : 0);
        }
        serve();
    };
    // Boxes show with the normal cursor.
    auto boxed = [](const std::function<void()> &f) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        f();
        QApplication::restoreOverrideCursor();
    };
    h.ask = [form, boxed](const QString &q) {
        bool yes = false;
        boxed([&] { yes = core::askYesNo(q, form); });
        return yes;
    };
    h.information = [form, boxed](const QString &t) { boxed([&] { core::showInformation(t, form); }); };
    h.error = [form, boxed](const QString &t) { boxed([&] { core::showError(t, form); }); };
    h.showErrors = [form, boxed](const QStringList &lines) {
        if (g_errorScript) {
            g_errorScript->record(lines);
            return;
        }
        boxed([&] {
            TFErrList list(form);
            for (const QString &l : lines)
                list.addLine(l);
            list.exec();
        });
    };
    h.openFile = [](const QString &file) { return core::openWithDesktop(file); };
    h.openFolder = [](const QString &folder) { return core::openWithDesktop(folder); };
    return h;
}

ErrorListScript::ErrorListScript()
{
    g_errorScript = this;
}

ErrorListScript::~ErrorListScript()
{
    if (g_errorScript == this)
        g_errorScript = nullptr;
}
