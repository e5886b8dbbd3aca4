#include "core/TFReportRun.h"

#include "common/widgets/Messages.h"
#include "core/ProgramWait.h"
#include "core/ReportOpen.h"
#include "core/TFErrList.h"
#include "core/TMainDM.h"
#include "db/ServerWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

namespace {
ErrorListScript *g_errorScript = nullptr;
const char *const BusyProperty = "korvRunBusy";
} // namespace

int TFReportRun::serverPatience()
{
    return core::serverPatience();
}

void TFReportRun::setServerPatience(int seconds)
{
    core::setServerPatience(seconds);
}

// The status line of a run: the run's own text, or for a while the word on why the form stays
// open. Shared by the hooks and the close filter; outlives neither's use after the run (ended).
struct TFReportRun::StatusLine
{
    QPointer<QLabel> label;
    QString status;          // the run's latest status text
    int note = 0;            // notes shown so far; the latest one is on while `noting`
    bool noting = false;
    bool ended = false;

    void show(const QString &text)
    {
        status = text;
        if (label && !noting)
            label->setText(text);
    }
    // The word on why the form stays, for a few seconds; the run goes on meanwhile and its
    // status comes back after.
    void explain(const std::shared_ptr<StatusLine> &self)
    {
        if (!label || ended)
            return;
        noting = true;
        label->setText(TFReportRun::stillRunningText());
        const int mine = ++note;
        QTimer::singleShot(NoteMs, label.data(), [self, mine] {
            if (self->ended || self->note != mine)
                return;
            self->noting = false;
            if (self->label)
                self->label->setText(self->status);
        });
    }
};

// While the run works, the form stays: its close and the Esc key are refused with a word on
// why in its status line (a box here would hold the run still for as long as it is up), and no
// other key reaches its controls (they are disabled meanwhile). Keys and clicks of other
// windows, the help key among them, go on as usual.
class TFReportRun::CloseFilter : public QObject
{
public:
    CloseFilter(QWidget *form, std::shared_ptr<StatusLine> line) : QObject(form), m_form(form), m_line(std::move(line)) {}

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
            m_line->explain(m_line);
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                m_line->explain(m_line);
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
    std::shared_ptr<StatusLine> m_line;
};


QString TFReportRun::stillRunningText()
{
    return QStringLiteral("Идет формирование отчета. Окно можно будет закрыть, когда оно закончится.");
}

TFReportRun::TFReportRun(QWidget *form, QLabel *status, QProgressBar *bar)
    : m_form(form), m_bar(bar),
      m_line(std::make_shared<StatusLine>())
{
    m_line->label = status;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The run has its hourglass and its status line: the line says while a call waits for the
    // server's answer, and the run's own status comes back with the answer.
    m_wait = core::shownWait(form, QStringLiteral("Сервер базы данных не отвечает уже %1 с. Прервать формирование отчета?"));
    if (m_wait)
        m_wait->setWaitShown([line = m_line](bool waiting) {
            if (line->label && !line->noting && !line->ended)
                line->label->setText(waiting ? waitingText() : line->status);
        });
    if (!form)
        return;
    form->setProperty(BusyProperty, true);
    m_filter = new CloseFilter(form, m_line);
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
    m_line->ended = true;
    if (m_line->label)
        m_line->label->clear();
    if (m_bar)
        m_bar->setValue(0);
    QApplication::restoreOverrideCursor();
}


QString TFReportRun::waitingText()
{
    return core::waitingText();
}

std::unique_ptr<db::ServerWait> TFReportRun::serverWait(QWidget *owner)
{
    return core::shownWait(owner, QStringLiteral("Сервер базы данных не отвечает уже %1 с. Прервать формирование отчета?"));
}

std::unique_ptr<db::ServerWait> TFReportRun::openingWait(QWidget *form)
{
    return core::shownWait(form, QStringLiteral("Сервер базы данных не отвечает уже %1 с. Прервать открытие окна?"));
}

bool TFReportRun::isBusy(const QWidget *form)
{
    return form && form->property(BusyProperty).toBool();
}

core::RunHooks TFReportRun::hooks() const
{
    core::RunHooks h;
    // Repaints, and keys and clicks: the form's controls are disabled and its close and Esc
    // answered (CloseFilter), so nothing of it waits to act once the run is over.
    auto serve = [] { QCoreApplication::processEvents(); };
    QPointer<QWidget> form = m_form;
    std::shared_ptr<StatusLine> line = m_line;
    QPointer<QProgressBar> bar = m_bar;
    h.status = [line, serve](const QString &text) {
        line->show(text);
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
    h.showErrors = [form](const QStringList &lines) { core::showErrorList(lines, form); };
    h.openFile = [](const QString &file) { return core::openWithDesktop(file); };
    h.openFolder = [](const QString &folder) { return core::openWithDesktop(folder); };
    return h;
}

void core::showErrorList(const QStringList &lines, QWidget *owner)
{
    if (g_errorScript) {
        g_errorScript->record(lines);
        return;
    }
    // Shown with the normal cursor, whatever the window's.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    TFErrList list(owner);
    for (const QString &l : lines)
        list.addLine(l);
    list.exec();
    QApplication::restoreOverrideCursor();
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
