#include "common/widgets/Messages.h"

#include "db/Error.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace core {

namespace {
MessageScript *g_script = nullptr;

QString caption(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error: return QStringLiteral("Ошибка");
    case MessageKind::Warning: return QStringLiteral("Предупреждение");
    case MessageKind::Information: return QStringLiteral("Информация");
    case MessageKind::Question: return QStringLiteral("Подтверждение");
    }
    return {};
}

// The window a message is centred on. A window that is not shown yet (a message of its
// creation) would put the message at the screen's corner: it goes over the window's own owner
// instead, over which the window itself then opens.
QWidget *ownerOf(QWidget *parent)
{
    QWidget *w = parent ? parent->window() : nullptr;
    while (w && !w->isVisible())
        w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    if (w)
        return parent->isVisible() ? parent : w;
    return QApplication::activeWindow() ? QApplication::activeWindow() : parent;
}

// A box at least as wide as its title, which the window frame would otherwise cut
// ("Пред…дение").
void fitTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) * 3 / 2 + 120;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// A box is read with the normal cursor, whatever waits behind it (a window's hourglass over its
// work, a report run's): the hourglass comes back when the box is answered.
struct NormalCursor
{
    const bool on = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    NormalCursor()
    {
        if (on)
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~NormalCursor()
    {
        if (on)
            QGuiApplication::restoreOverrideCursor();
    }
    NormalCursor(const NormalCursor &) = delete;
    NormalCursor &operator=(const NormalCursor &) = delete;
};

// A script's message standing as a box: a modal window over the message's window, active
// for a moment, then answered.
void standAsBox(QWidget *parent)
{
    if (!g_script || !g_script->standsAsBox())
        return;
    QWidget *owner = ownerOf(parent);
    const QPointer<QWidget> back = owner ? owner->window() : QApplication::activeWindow();
    QDialog box(owner);
    box.setWindowTitle(QStringLiteral("box"));
    box.setModal(true);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, &box, [&] {
        ++ticks;
        if ((box.isActiveWindow() && ticks >= 3) || ticks >= 40)
            box.accept();
    });
    timer.start();
    box.exec();
    // The window under the box is active again, as the window system makes it.
    if (back && back->isVisible())
        back->activateWindow();
}

void show(MessageKind kind, const QString &text, QWidget *parent)
{
    const NormalCursor cursor;
    if (g_script) {
        standAsBox(parent);
        g_script->record(kind, text);
        return;
    }
    QMessageBox::Icon icon = kind == MessageKind::Error ? QMessageBox::Critical
        : kind == MessageKind::Warning                  ? QMessageBox::Warning
                                                        : QMessageBox::Information;
    QMessageBox box(icon, caption(kind), text, QMessageBox::Ok, ownerOf(parent));
    fitTitle(box);
    box.exec();
}
} // namespace

void showError(const QString &text, QWidget *parent) { show(MessageKind::Error, text, parent); }
void showWarning(const QString &text, QWidget *parent) { show(MessageKind::Warning, text, parent); }
void showInformation(const QString &text, QWidget *parent) { show(MessageKind::Information, text, parent); }

bool askYesNo(const QString &text, QWidget *parent, bool defaultYes)
{
    const NormalCursor cursor;
    if (g_script) {
        standAsBox(parent);
        return g_script->record(MessageKind::Question, text);
    }
    QMessageBox box(QMessageBox::Question, caption(MessageKind::Question), text, QMessageBox::NoButton,
                    ownerOf(parent));
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(defaultYes ? yes : no);
    box.setEscapeButton(no);
    fitTitle(box);
    box.exec();
    return box.clickedButton() == yes;
}

Answer askYesNoCancel(const QString &text, QWidget *parent)
{
    const NormalCursor cursor;
    if (g_script) {
        standAsBox(parent);
        return g_script->recordQuestion(text);
    }
    QMessageBox box(QMessageBox::Question, caption(MessageKind::Question), text, QMessageBox::NoButton,
                    ownerOf(parent));
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    fitTitle(box);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return Answer::Cancel;
}

QString reasonOf(const std::exception &e)
{
    if (auto *dbe = dynamic_cast<const db::Error *>(&e))
        return dbe->userText();
    return QString::fromLocal8Bit(e.what());
}

QString withReason(const QString &text, const std::exception &e)
{
    return text + QLatin1Char('\n') + reasonOf(e);
}

MessageScript::MessageScript() { g_script = this; }

MessageScript::~MessageScript()
{
    if (g_script == this)
        g_script = nullptr;
}

QStringList MessageScript::texts() const
{
    QStringList out;
    for (const auto &m : m_shown)
        out << m.text;
    return out;
}

bool MessageScript::contains(const QString &part) const
{
    for (const auto &m : m_shown)
        if (m.text.contains(part))
            return true;
    return false;
}

bool MessageScript::record(MessageKind kind, const QString &text)
{
    if (kind == MessageKind::Question)
        return recordQuestion(text) == Answer::Yes;
    m_shown.append({kind, text});
    if (m_onShow)
        m_onShow(m_shown.last());
    return true;
}

Answer MessageScript::recordQuestion(const QString &text)
{
    m_shown.append({MessageKind::Question, text});
    if (m_onShow)
        m_onShow(m_shown.last());
    if (m_answers.isEmpty())
        return m_default ? Answer::Yes : Answer::No;
    return m_answers.takeFirst();
}

} // namespace core
