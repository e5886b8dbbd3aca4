#pragma once

// A display of its own for a test that drives a real program as a person does: an X server
// without a screen (Xvfb) on a free display number, the program's windows seen by their titles,
// and keys sent to a window as the keyboard sends them. The program runs on it with its usual
// platform (no window manager: its top-level windows are the root's children).
#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace officetest {

class XSession
{
public:
    using WindowId = unsigned long;

    XSession();
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool isUp() const { return m_display != nullptr; }
    QString name() const { return m_name; }

    // The top-level windows on screen now, with their titles.
    QList<std::pair<WindowId, QString>> shownWindows();
    QStringList shownTitles();
    // The window on screen with this title, if any.
    std::optional<WindowId> window(const QString &title);

    // Waits up to `ms` for `ready`, looking every few milliseconds; whether it became true.
    static bool waitUntil(const std::function<bool()> &ready, int ms);

    // Presses and releases the key of this X key name ("Return", "Left", "a") in `w`.
    void key(WindowId w, const char *name);
    // Types plain Latin letters and digits.
    void type(WindowId w, const QString &text);
    // A click of the left mouse button at (x, y) of `w`.
    void click(WindowId w, int x, int y);
    // The size of `w`.
    std::pair<int, int> size(WindowId w);
    // What the screen shows now (kept beside a failed test's output).
    QImage screen();

private:
    QString titleOf(WindowId w);
    void sendKey(WindowId w, unsigned keycode, unsigned state, bool press);

    QProcess m_server;
    QString m_name;
    void *m_display = nullptr;
};

} // namespace officetest
