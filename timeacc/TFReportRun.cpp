#include "timeacc/TFReportRun.h"

#include "common/widgets/Messages.h"
#include "core/ReportOpen.h"
#include "core/TFErrList.h"
#include "core/TMainDM.h"
#include "db/ServerWait.h"

#include <QApplication>
#include <QCloseEvent>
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

// Refuses the form's close while the run works.
class TFReportRun::CloseFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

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
    form->installEventFilter(m_filter);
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
    if (m_form) {
        m_form->removeEventFilter(m_filter);
        m_form->setProperty(BusyProperty, false);
    }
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
    // Repaints only: keys and clicks wait until the run is over.
    auto serve = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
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
