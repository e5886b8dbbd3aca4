#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

namespace term {

// The small window that says the terminal waits for the database server's answer: shown over
// the window the guard looks at (the main window, or the dialog open over it) once a call has
// waited a moment, with the seconds waited so far; gone when the answer comes or the call is
// given up. The window behind stays live meanwhile (its clock runs, it repaints).
class ServerWaitNote : public QObject
{
    Q_OBJECT

public:
    explicit ServerWaitNote(QWidget *mainWindow);
    ~ServerWaitNote() override;

    void setWaiting(bool waiting);
    // The note's window while it is shown, else null.
    QWidget *window() const { return m_note; }

    static QString text();

private:
    void tick();

    QPointer<QWidget> m_main;
    QPointer<QWidget> m_note;
    QLabel *m_line = nullptr;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_waited;
};

} // namespace term

#include <functional>

namespace term {

// Where a person waits in a window of his own (the settings, the find dialog): the question
// asked after each patience, "Да" stops the wait. For TMainDM::Patience.
std::function<bool(int waitedSec)> askStopIn(QWidget *window);

} // namespace term
