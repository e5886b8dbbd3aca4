/*
 * Starts a virtual X server, connects to it with Xlib and drives the programs shown there by
 * synthetic events. The constructor goes in order through server, display number and connection; a
 * failed step leaves the display null. The window, input and picture methods need that connection,
 * so isUp() must hold before they are called. A test finds a window by its title, then passes its
 * id to the key, click and size calls.
 */
#include "XSession.h"

#include <QElapsedTimer>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace officetest {

namespace {
Display *dpy(void *d)
{
    return static_cast<Display *>(d);
}

// A window may go between the look at the list and the look at it: not an error of the test.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}
} // namespace

XSession::XSession()
{
    // The server writes the display number it took on its output once it listens.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(10000))
        return;
    // The number may arrive in pieces, so output is gathered up to the line end; each wait lasts
    // at most 30 seconds, and the loop stops when one brings nothing.
    QByteArray out;
    while (!out.contains('\n') && m_server.waitForReadyRead(30000))
        out += m_server.readAllStandardOutput();
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok)
        return;
    m_name = QStringLiteral(":%1").arg(number);
    m_display = XOpenDisplay(m_name.toLocal8Bit().constData());
    // Applies to the whole process. Xlib's default handler would end the test when a request names
    // a window that has just closed.
    XSetErrorHandler(ignoreErrors);
}

XSession::~XSession()
{
    // The connection closes before the server stops, since Xlib by default ends the process when
    // it finds a connection broken.
    if (m_display)
        XCloseDisplay(dpy(m_display));
    m_server.terminate();
    m_server.waitForFinished(5000);
}

QList<std::pair<XSession::WindowId, QString>> XSession::shownWindows()
{
    QList<std::pair<WindowId, QString>> out;
    Display *d = dpy(m_display);
    Window root = 0, parent = 0;
    Window *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n))
        return out;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable)
            continue;
        out.append({kids[i], titleOf(kids[i])});
    }
    if (kids)
        XFree(kids);
    return out;
}

QStringList XSession::shownTitles()
{
    QStringList t;
    for (const auto &[w, title] : shownWindows())
        t << title;
    return t;
}

std::optional<XSession::WindowId> XSession::window(const QString &title)
{
    for (const auto &[w, t] : shownWindows())
        if (t == title)
            return w;
    return std::nullopt;
}

bool XSession::waitUntil(const std::function<bool()> &ready, int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition is checked before the clock, so it runs at least once even with ms at 0.
    while (!ready()) {
        if (t.hasExpired(ms))
            return false;
        QThread::msleep(10);
    }
    return true;
}

void XSession::sendKey(WindowId w, unsigned keycode, unsigned state, bool press)
{
    Display *d = dpy(m_display);
    XKeyEvent e{};
    e.display = d;
    e.window = w;
    e.root = DefaultRootWindow(d);
    e.subwindow = None;
    e.time = CurrentTime;
    e.x = e.y = e.x_root = e.y_root = 1;
    e.same_screen = True;
    e.state = state;
    e.keycode = keycode;
    e.type = press ? KeyPress : KeyRelease;
    // The event is addressed to the window by id, whatever has the focus; the flush sends it now
    // instead of leaving it in Xlib's buffer.
    XSendEvent(d, w, True, press ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent *>(&e));
    XFlush(d);
}

void XSession::key(WindowId w, const char *name)
{
    const unsigned code = XKeysymToKeycode(dpy(m_display), XStringToKeysym(name));
    sendKey(w, code, 0, true);
    sendKey(w, code, 0, false);
}

void XSession::type(WindowId w, const QString &text)
{
    for (const QChar c : text) {
        // The key is looked up by the small letter and the case travels in the state: "A" is sent
        // as key "a" with ShiftMask, with no Shift key event of its own.
        const unsigned code = XKeysymToKeycode(dpy(m_display), XStringToKeysym(QString(c.toLower()).toLatin1().constData()));
        const unsigned state = c.isUpper() ? ShiftMask : 0;
        sendKey(w, code, state, true);
        sendKey(w, code, state, false);
    }
}

void XSession::click(WindowId w, int x, int y)
{
    Display *d = dpy(m_display);
    XButtonEvent e{};
    e.display = d;
    e.window = w;
    e.root = DefaultRootWindow(d);
    e.subwindow = None;
    e.time = CurrentTime;
    e.x = x;
    e.y = y;
    e.x_root = x;
    e.y_root = y;
    e.same_screen = True;
    e.button = Button1;
    e.type = ButtonPress;
    XSendEvent(d, w, True, ButtonPressMask, reinterpret_cast<XEvent *>(&e));
    e.type = ButtonRelease;
    // X reports the buttons as they were just before the event: none for the press, button 1 down
    // for the release.
    e.state = Button1Mask;
    XSendEvent(d, w, True, ButtonReleaseMask, reinterpret_cast<XEvent *>(&e));
    XFlush(d);
}

std::pair<int, int> XSession::size(WindowId w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy(m_display), w, &a))
        return {0, 0};
    return {a.width, a.height};
}

QImage XSession::screen()
{
    Display *d = dpy(m_display);
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, root, &a))
        return {};
    XImage *img = XGetImage(d, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img)
        return {};
    QImage out(a.width, a.height, QImage::Format_RGB32);
    // The pixel's upper byte is forced to opaque: 0x336699 becomes 0xff336699.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            out.setPixel(x, y, QRgb(XGetPixel(img, x, y)) | 0xff000000u);
    XDestroyImage(img);
    return out;
}

QString XSession::titleOf(WindowId w)
{
    Display *d = dpy(m_display);
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    QString title;
    // The length is in 32-bit units, so up to 4096 bytes of title are read; a window without the
    // property gets an empty title.
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) == Success
        && data) {
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(items));
        XFree(data);
    }
    return title;
}

} // namespace officetest
