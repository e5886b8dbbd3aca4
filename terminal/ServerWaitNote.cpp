/*
 * Puts up a small window while a database call is outstanding and counts the seconds in it.
 * setWaiting(true) builds the note and starts a half-second timer whose tick rewrites the text;
 * setWaiting(false) stops the timer and deletes the note. The note is a child of the window it
 * covers and can vanish with it, so m_note is a QPointer, and tick checks it before touching
 * m_line.
 */
#include "terminal/ServerWaitNote.h"

#include "common/widgets/Messages.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace term {

namespace {
// Counted from the call's start: the note comes a moment after it.
constexpr qint64 ShownAfterMs = 300;
} // namespace

ServerWaitNote::ServerWaitNote(QWidget *mainWindow)
    : QObject(mainWindow)
    , m_main(mainWindow)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &ServerWaitNote::tick);
}

ServerWaitNote::~ServerWaitNote()
{
    delete m_note.data();
}

QString ServerWaitNote::text()
{
    return QStringLiteral("Ожидание ответа сервера базы данных…");
}

void ServerWaitNote::setWaiting(bool waiting)
{
    if (!waiting) {
        m_timer->stop();
        delete m_note.data();
        return;
    }
    // A repeated call keeps the note and its running count.
    if (m_note)
        return;
    // Over the window the guard looks at: a dialog open over the main window, or the main window.
    QWidget *over = QApplication::activeModalWidget();
    if (!over)
        over = m_main && m_main->isVisible() ? m_main.data() : QApplication::activeWindow();
    auto *note = new QWidget(over, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    note->setObjectName(QStringLiteral("FWaitServer"));
    note->setAttribute(Qt::WA_ShowWithoutActivating);
    note->setAutoFillBackground(true);
    QPalette pal = note->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 200));
    note->setPalette(pal);
    m_line = new QLabel(note);
    m_line->setObjectName(QStringLiteral("LWait"));
    QFont f = m_line->font();
    f.setPointSize(f.pointSize() + 3);
    f.setBold(true);
    m_line->setFont(f);
    m_line->setMargin(16);
    (new QVBoxLayout(note))->addWidget(m_line);
    m_note = note;
    m_waited.start();
    // The first text goes in before adjustSize, which measures it.
    tick();
    note->adjustSize();
    if (over)
        note->move(over->mapToGlobal(over->rect().center()) - note->rect().center());
    note->show();
    m_timer->start();
}

void ServerWaitNote::tick()
{
    if (!m_note)
        return;
    // At 700 ms on the note's clock the sum reaches 1000 and the first number, 1, can appear;
    // before that none is shown.
    const qint64 seconds = (m_waited.elapsed() + ShownAfterMs) / 1000;
    m_line->setText(text() + (seconds > 0 ? QStringLiteral(" %1 с").arg(seconds) : QString()));
    m_line->repaint();
}

std::function<bool(int waitedSec)> askStopIn(QWidget *window)
{
    // The function may be called after the window is gone; the QPointer then gives null instead of
    // a dangling pointer.
    QPointer<QWidget> where = window;
    return [where](int seconds) {
        return core::askYesNo(QStringLiteral("Сервер базы данных не отвечает уже %1 с. Прервать ожидание?").arg(seconds),
                              where);
    };
}

} // namespace term
