#include "common/widgets/WholeDates.h"

#include "common/Clock.h"
#include "common/TypedDate.h"
#include "common/TypedParts.h"
#include "common/widgets/Messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QToolButton>
#include <QShortcutEvent>
#include <QTimer>
#include <QValidator>

namespace common {

namespace {

constexpr QChar Blank = QLatin1Char('_');
const QString TypingName = QStringLiteral("typeWholeDates");

// The digit or separator of a key press that types into the field, or nothing.
QChar typedKey(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return {};
    const auto *k = static_cast<QKeyEvent *>(event);
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    const QString text = k->text();
    if (text.size() != 1)
        return {};
    const QChar c = text.front();
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || TypedParts::isSeparator(c))
        return c;
    return {};
}

// A click of the left button into the text.
bool clicked(QEvent *event)
{
    return (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
}

bool modifierOnly(const QKeyEvent *k)
{
    switch (k->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}

// The window a menu acts for: the one it was opened from (its menu bar's, or the window a
// context menu was made for), else the active one.
QWidget *windowOf(QMenu *menu)
{
    QWidget *w = menu;
    while (w && (w->windowType() == Qt::Popup || qobject_cast<QMenu *>(w)))
        w = w->parentWidget();
    return w ? w->window() : QApplication::activeWindow();
}

// Closes the menus open (the one clicked and those it was opened from).
void closeMenus()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

bool allSelected(const QLineEdit *line, const QString &shown)
{
    return line->hasSelectedText() && line->selectedText().size() >= shown.size();
}

// What was typed since the typing began: the text shown then, the part it began in (-1: a
// whole date), the keys since.
struct Typing
{
    bool active = false;
    QString before;
    int start = -1;
    QString keys;

    void end()
    {
        active = false;
        keys.clear();
    }
};

// The part the typing begins in: none (a whole date) when the field took the focus from the
// keyboard, its whole text is selected or nothing is shown; else the part at the cursor.
int startPart(const TypedParts &parts, const QLineEdit *line, const QString &shown, bool fresh)
{
    if (fresh || allSelected(line, shown) || shown == parts.blank())
        return -1;
    return parts.partAt(line->hasSelectedText() ? line->selectionStart() : line->cursorPosition());
}

// ------------------------------------------------------------------ masked fields

class MaskedTyping : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *line = static_cast<QLineEdit *>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
            m_fresh = static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason;
            m_typing.end();
            // What the field holds, for a window left to take back what is typed after.
            if (fault(line).isEmpty())
                m_held = shown(line);
            break;
        case QEvent::FocusOut:
            m_fresh = false;
            m_typing.end();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (clicked(event)) {
                m_fresh = false;
                m_typing.end();
            }
            break;
        case QEvent::KeyPress: {
            if (line->isReadOnly())
                break;
            const auto *k = static_cast<QKeyEvent *>(event);
            const QChar key = typedKey(event);
            if (key.isNull()) {
                if (k->key() == Qt::Key_Backspace) {
                    // Takes back the last key typed; with no key to take back, nothing (it would
                    // empty the date where the whole text is selected).
                    if (m_typing.active && !m_typing.keys.isEmpty()) {
                        m_typing.keys.chop(1);
                        show(line);
                    }
                    return true;
                }
                if (!modifierOnly(k)) {
                    m_fresh = false;
                    m_typing.end();
                }
                break;
            }
            const TypedParts parts = TypedParts::fromMask(line->inputMask());
            if (parts.isEmpty())
                break;
            if (!m_typing.active) {
                m_typing.active = true;
                m_typing.before = shown(line);
                m_typing.start = startPart(parts, line, m_typing.before, m_fresh);
                m_fresh = false;
            }
            m_typing.keys += key;
            show(line);
            return true;
        }
        default:
            break;
        }
        return false;
    }

    // Why what the field shows is no date (or time); empty for one, and for nothing typed
    // (whether a field may be left empty is its window's to say).
    static QString fault(const QLineEdit *line)
    {
        const TypedParts parts = TypedParts::fromMask(line->inputMask());
        const QString text = shown(line);
        if (parts.isEmpty() || text == parts.blank())
            return {};
        if (!parts.hasDate())
            return typedTimeFault(text);
        const TypedDate r = line->inputMask().contains(QLatin1Char(':')) ? readTypedDateTime(text) : readTypedDate(text);
        return r.status == TypedStatus::Invalid ? r.fault : QString();
    }

    // The field shows again what it held before the keys typed since it took the focus.
    void takeBack(QLineEdit *line)
    {
        m_typing.end();
        setMaskedText(line, m_held);
    }

private:
    // The text shown, its blanks as '_' whatever the mask's blank character.
    static QString shown(const QLineEdit *line)
    {
        QString t = line->displayText();
        const QString blank = line->inputMask().section(QLatin1Char(';'), 1, 1);
        const QChar b = blank.isEmpty() ? QLatin1Char(' ') : blank.front();
        if (b == Blank)
            return t;
        const QString untouched = TypedParts::fromMask(line->inputMask()).blank();
        for (int i = 0; i < t.size() && i < untouched.size(); ++i)
            if (t[i] == b && untouched[i] == Blank)
                t[i] = Blank;
        return t;
    }

    void show(QLineEdit *line) const
    {
        const TypedParts::Result r =
            TypedParts::fromMask(line->inputMask()).type(m_typing.before, m_typing.start, m_typing.keys);
        setMaskedText(line, r.text);
        line->setCursorPosition(r.cursor);
    }

    Typing m_typing;
    bool m_fresh = false;
    QString m_held;
};

// ------------------------------------------------------------------ date edits

class DateEditTyping;

// The date edits whose text typed is not yet taken, the grids' open date cells and the masked
// date fields. An action of their window (a shortcut, a menu item, a button) first settles
// them: each takes what it shows or refuses it with its reason, and a refusal (the one box the
// action brings) stops the action. An action that leaves the window (leaves()) takes back what
// they show instead, and goes on.
class Pending : public QObject
{
public:
    static Pending &instance()
    {
        if (!self()) {
            self() = new Pending(qApp);
            qApp->installEventFilter(self());
        }
        return *self();
    }
    // The one there is, if any (none once the application has gone).
    static Pending *existing() { return self(); }

    void add(DateEditTyping *t)
    {
        if (!m_fields.contains(t))
            m_fields.append(t);
    }
    void remove(DateEditTyping *t) { m_fields.removeAll(t); }

    void addCell(QWidget *editor, std::function<QString()> fault, std::function<void()> takeBack = {})
    {
        m_cells.append({editor, std::move(fault), std::move(takeBack)});
        connect(editor, &QObject::destroyed, this, [this, editor] {
            m_cells.removeIf([editor](const Cell &c) { return c.editor == editor || !c.editor; });
        });
    }

    // Settles the fields of `window`; false (the first refusal told) when one refuses.
    bool settle(const QWidget *window, bool tell);
    // Takes back what the fields of `window` show typed and not taken (a window being left).
    void takeBack(const QWidget *window);
    // Whether a field of `window` shows a text typed and not taken, or a cell of it is open.
    bool holds(const QWidget *window) const;

    // Tells why a text is not taken. While the box stands, the field or cell refused keeps its
    // place: the window losing the focus to the box closes no cell's editor (its grid would
    // store or refuse the text again behind the box, and the editor be gone when it ends).
    void tell(const QString &fault, QWidget *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    static QPointer<Pending> &self()
    {
        static QPointer<Pending> p;
        return p;
    }
    // A cell's editor of an item view (its text given to the cell), or a masked field: what it
    // shows refused with `fault`.
    struct Cell
    {
        QPointer<QWidget> editor;
        std::function<QString()> fault;
        std::function<void()> takeBack;   // none: a cell's editor, closed
    };
    static void commit(QWidget *editor);
    static void close(QWidget *editor);
    // An action of the window: settled (a refusal stops it: true), or, one that leaves the
    // window, what is typed taken back.
    bool act(QWidget *window, bool leaving);
    // The cell editor `w` is (or is inside), if any.
    QWidget *cellOf(const QWidget *w) const;
    // Whether `w` is (or is inside) a date field typed as above or a cell's editor.
    bool isField(const QWidget *w) const;
    // The field hears at last that a button's press took its focus.
    void focusLeft(QWidget *field);

    QList<QPointer<DateEditTyping>> m_fields;
    QList<Cell> m_cells;
    int m_telling = 0;
    bool m_redelivering = false;
    QPointer<QWidget> m_focusLeft;   // a field whose focus a button's press took
};

class DateEditTyping : public QObject
{
public:
    DateEditTyping(QDateTimeEdit *field, QLineEdit *line)
        : QObject(field)
        , m_field(field)
        , m_line(line)
    {
        setObjectName(TypingName);
        // A date set otherwise (the calendar, the window) replaces what was typed.
        connect(field, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (!m_applying) {
                setPending(false);
                m_typing.end();
            }
        });
    }
    ~DateEditTyping() override
    {
        if (Pending *p = Pending::existing())
            p->remove(this);
    }

    QDateTimeEdit *field() const { return m_field; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_line) {
            // A click into the text (the line inside the field takes it) begins the next typing
            // in the part it fell on.
            if (clicked(event)) {
                m_fresh = false;
                m_typing.end();
            }
            return false;
        }
        switch (event->type()) {
        case QEvent::FocusIn:
            m_fresh = static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason;
            if (!m_pending) {
                m_typing.end();
                break;
            }
            // Back to a text not taken: the field takes the focus as usual, then shows that
            // text again (it puts its own date back as it takes the focus).
            static_cast<QObject *>(m_field)->event(event);
            if (m_line->text() != m_typed)
                setShown(m_typed, m_line->cursorPosition());
            return true;
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            m_fresh = false;
            // The calendar opened, or another window came up over this one: what was typed
            // stays for when the operator comes back.
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || !m_pending)
                break;
            // A grid's cell editor: the grid's delegate takes the time or says why not.
            if (inCell())
                break;
            if (settle(false))
                break;
            // Refused: the field shows again what was typed once the spin box has put its own
            // text back, and the operator is sent back to it, told why (unless an action that
            // came with the click has told already).
            m_told = false;
            QPointer<DateEditTyping> self = this;
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->refusedOnLeaving();
            });
            break;
        }
        case QEvent::Wheel:
            if (m_pending)
                restore();
            m_typing.end();
            break;
        case QEvent::KeyPress:
            return keyPress(static_cast<QKeyEvent *>(event));
        default:
            break;
        }
        return false;
    }

    // Why what the field shows was not taken; empty when it shows the date it holds.
    QString notTaken() const { return m_pending ? fault(m_typed) : QString(); }

    // Takes what was typed when it is a date the field can hold; else refuses it (says why when
    // `tell`), and the field keeps showing it to be mended. True when nothing is left pending.
    bool settle(bool tell)
    {
        if (!m_pending)
            return true;
        const QDateTime dt = meant(m_typed, true);
        if (dt.isValid()) {
            m_typing.end();
            m_applying = true;
            m_field->setDateTime(dt);
            m_applying = false;
            setPending(false);
            setShown(valueText(), m_line->cursorPosition());
            return true;
        }
        if (m_line->text() != m_typed)
            setShown(m_typed, m_line->cursorPosition());
        if (tell) {
            m_told = true;
            Pending::instance().tell(fault(m_typed), m_field->window());
        }
        return false;
    }

    // Takes back what was typed and not taken: the field shows the date it holds.
    void takeBack()
    {
        if (m_pending)
            restore();
        m_typing.end();
    }

    void backToField()
    {
        if (m_field->isVisible() && !m_field->hasFocus())
            m_field->setFocus(Qt::OtherFocusReason);
    }

    bool inCell() const
    {
        for (QWidget *w = m_field->parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<QAbstractItemView *>(w))
                return true;
        return false;
    }

private:
    void refusedOnLeaving()
    {
        if (!m_pending || !m_field->isVisible())
            return;
        if (m_line->text() != m_typed)
            setShown(m_typed, m_line->cursorPosition());
        if (!m_told) {
            m_told = true;
            QPointer<DateEditTyping> self = this;
            Pending::instance().tell(fault(m_typed), m_field->window());
            if (!self)
                return;
        }
        backToField();
    }

    void setPending(bool on)
    {
        m_pending = on;
        if (on)
            Pending::instance().add(this);
        else if (Pending *p = Pending::existing())
            p->remove(this);
    }

    bool keyPress(QKeyEvent *k)
    {
        if (m_field->isReadOnly())
            return false;
        const QChar key = typedKey(k);
        if (key.isNull()) {
            switch (k->key()) {
            case Qt::Key_Backspace:
            case Qt::Key_Delete:
                if (k->key() == Qt::Key_Backspace && m_typing.active && !m_typing.keys.isEmpty()) {
                    m_typing.keys.chop(1);
                    apply();
                    return true;
                }
                // Nothing typed to take back. Delete over the whole text clears a field that may
                // be cleared; any other deletion would only show a text the field cannot hold.
                if (k->key() == Qt::Key_Delete && !m_pending && !m_field->specialValueText().isEmpty()
                    && allSelected(m_line, m_line->text())) {
                    m_typing.end();
                    m_field->setDateTime(m_field->minimumDateTime());
                }
                return true;
            case Qt::Key_Escape:
                // Takes back what was typed; the key goes on (a dialog closes).
                if (m_pending)
                    restore();
                m_typing.end();
                return false;
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // Moving in the field or stepping a part works on the date the field holds.
                if (m_pending)
                    restore();
                m_typing.end();
                m_fresh = false;
                return false;
            default:
                if (modifierOnly(k))
                    return false;
                break;
            }
            // Any other key (Tab, Enter, a window's key): what was typed is settled first, and
            // a refusal keeps the key from going on.
            if (!settle(true))
                return true;
            m_typing.end();
            m_fresh = false;
            // Tab leaves the field, as it leaves every other (the field's own Tab would step
            // through its parts, which whole dates typed never use). A cell's is its grid's.
            if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
                && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !inCell()) {
                focusNextField(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
                return true;
            }
            return false;
        }
        const TypedParts parts = TypedParts::fromFormat(m_field->displayFormat());
        if (parts.isEmpty())
            return false;
        if (!m_typing.active) {
            if (!m_pending)
                m_original = m_field->dateTime();
            m_beganHeld = !m_pending;
            m_typing.active = true;
            m_typing.before = shownText(parts);
            m_typing.start = startPart(parts, m_line, m_typing.before, m_fresh || (cleared() && !m_pending));
            m_fresh = false;
        }
        m_typing.keys += key;
        apply();
        return true;
    }

    // The focus to the next (or the previous) widget of the window that Tab reaches.
    void focusNextField(bool next)
    {
        QWidget *w = m_field;
        do {
            w = next ? w->nextInFocusChain() : w->previousInFocusChain();
            if (!w || w == m_field)
                return;
        } while (m_field->isAncestorOf(w) || w->window() != m_field->window() || !w->isVisible() || !w->isEnabled()
                 || !(w->focusPolicy() & Qt::TabFocus) || (w->focusProxy() && m_field->isAncestorOf(w->focusProxy())));
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }

    // A cleared field (its special text shown).
    bool cleared() const
    {
        return !m_field->specialValueText().isEmpty() && m_field->dateTime() == m_field->minimumDateTime();
    }

    // The text the typing begins from: what was typed and not yet taken, or the field's date
    // (today's for a cleared field).
    QString shownText(const TypedParts &parts) const
    {
        if (m_pending)
            return m_typed;
        if (cleared())
            return common::now().toString(m_field->displayFormat());
        return heldText(parts);
    }

    QString heldText(const TypedParts &parts) const
    {
        const QString t = valueText();
        return t.size() == parts.blank().size() ? t : parts.blank();
    }

    QString valueText() const { return m_field->dateTime().toString(m_field->displayFormat()); }

    bool withTime() const
    {
        return m_field->displayFormat().contains(QLatin1Char('H')) || m_field->displayFormat().contains(QLatin1Char('h'));
    }

    DateRange range() const
    {
        return DateRange{}.within(m_field->minimumDate(), m_field->maximumDate());
    }

    // The date and time a text means (read as every date field reads it), invalid when it is
    // none or lies outside the field's range. While typing (`whole` false) a text with a part
    // left blank is not taken yet, though its reader would take a two-digit year.
    QDateTime meant(const QString &text, bool whole) const
    {
        if (!whole && text.contains(Blank))
            return {};
        const TypedParts parts = TypedParts::fromFormat(m_field->displayFormat());
        if (!parts.hasDate()) {
            if (!typedTimeFault(text).isEmpty() || text.contains(Blank))
                return {};
            const QTime t = QTime::fromString(text, m_field->displayFormat());
            return t.isValid() ? QDateTime(m_field->date(), t) : QDateTime();
        }
        const TypedDate r = withTime() ? readTypedDateTime(text, range()) : readTypedDate(text, range());
        if (!r.isValid())
            return {};
        const QDateTime dt = withTime() ? r.value : QDateTime(r.value.date(), m_field->time());
        if (dt < m_field->minimumDateTime() || dt > m_field->maximumDateTime())
            return {};
        return dt;
    }

    // Why `text` is not taken.
    QString fault(const QString &text) const
    {
        const TypedParts parts = TypedParts::fromFormat(m_field->displayFormat());
        if (!parts.hasDate()) {
            const QString f = typedTimeFault(text);
            return f.isEmpty() ? QStringLiteral("Введите время.") : f;
        }
        const TypedDate r = withTime() ? readTypedDateTime(text, range()) : readTypedDate(text, range());
        if (r.status == TypedStatus::Invalid)
            return r.fault;
        if (r.isEmpty())
            return emptiedDateFault();
        return QStringLiteral("Дата \"") + text + QStringLiteral("\" вне допустимых пределов.");
    }

    void setShown(const QString &text, int cursor)
    {
        if (!m_pending)
            m_typed.clear();
        // Shown as typed, not read: the field must not make a date of it by itself (31.11 as
        // 30.11), nor its validator (which makes the 31st of a 30-day month its 30th); and the
        // cursor is placed before the field hears of the line again, or it puts its own text
        // back.
        const QValidator *validator = m_line->validator();
        const bool blocked = m_line->blockSignals(true);
        m_line->setValidator(nullptr);
        m_line->setText(text);
        m_line->setValidator(validator);
        m_line->setCursorPosition(cursor);
        m_line->blockSignals(blocked);
    }

    void apply()
    {
        const TypedParts parts = TypedParts::fromFormat(m_field->displayFormat());
        if (m_typing.keys.isEmpty() && m_beganHeld) {
            restore();   // every key taken back: the date held
            return;
        }
        const TypedParts::Result r = parts.type(m_typing.before, m_typing.start, m_typing.keys);
        const QDateTime dt = meant(r.text, false);
        // Until what is typed is a date, the field holds the one it held before the typing: no
        // date taken on the way (the month of 05 before a whole date) outlives it.
        m_applying = true;
        m_field->setDateTime(dt.isValid() ? dt : m_original);
        m_applying = false;
        m_typed = r.text;
        setPending(!dt.isValid());
        setShown(r.text, r.cursor);
    }

    // The field shows again the date it held before the typing.
    void restore()
    {
        m_applying = true;
        m_field->setDateTime(m_original);
        m_applying = false;
        setPending(false);
        setShown(cleared() ? m_field->specialValueText() : valueText(), 0);
    }

    QDateTimeEdit *m_field;
    QLineEdit *m_line;
    Typing m_typing;
    QDateTime m_original;
    QString m_typed;           // what was typed, shown while it is not taken
    bool m_fresh = false;
    bool m_pending = false;    // what is shown was typed and not taken
    bool m_applying = false;
    bool m_beganHeld = false;  // the typing under way began from the date held
    bool m_told = false;       // the refusal of what is shown was told for the act under way
};

bool Pending::settle(const QWidget *window, bool tell)
{
    m_fields.removeAll(nullptr);
    const QList<QPointer<DateEditTyping>> fields = m_fields;
    for (const QPointer<DateEditTyping> &f : fields) {
        if (!f || f->field()->window() != window || !f->field()->isVisible())
            continue;
        if (!f->settle(tell)) {
            // The field may have gone while its refusal was told: nothing is left to go back to.
            if (f)
                f->backToField();
            return false;
        }
    }
    // Then the grids' open cells: each gives its text to its cell, or the first that would not
    // be taken says why and keeps it.
    const QList<Cell> cells = m_cells;
    for (const Cell &c : cells) {
        if (!c.editor || c.editor->window() != window || !c.editor->isVisible())
            continue;
        if (const QString fault = c.fault(); !fault.isEmpty()) {
            if (tell)
                this->tell(fault, c.editor->window());
            if (c.editor && c.editor->isVisible() && !c.editor->hasFocus())
                c.editor->setFocus(Qt::OtherFocusReason);
            return false;
        }
        commit(c.editor);
    }
    return true;
}

void Pending::takeBack(const QWidget *window)
{
    m_fields.removeAll(nullptr);
    const QList<QPointer<DateEditTyping>> fields = m_fields;
    for (const QPointer<DateEditTyping> &f : fields)
        if (f && f->field()->window() == window)
            f->takeBack();
    // An open cell whose text would not be taken is closed without it: the cell keeps what it
    // held. A cell that would take its text keeps it open, for the window to give to its row.
    const QList<Cell> cells = m_cells;
    for (const Cell &c : cells) {
        if (!c.editor || c.editor->window() != window || c.fault().isEmpty())
            continue;
        if (c.takeBack)
            c.takeBack();
        else
            close(c.editor);
    }
}

bool Pending::holds(const QWidget *window) const
{
    for (const QPointer<DateEditTyping> &f : m_fields)
        if (f && f->field()->window() == window)
            return true;
    for (const Cell &c : m_cells)
        if (c.editor && c.editor->window() == window)
            return true;
    return false;
}

void Pending::tell(const QString &fault, QWidget *window)
{
    ++m_telling;
    const auto told = qScopeGuard([this] { --m_telling; });
    core::showError(fault, window);
}

QWidget *Pending::cellOf(const QWidget *w) const
{
    for (; w; w = w->parentWidget())
        for (const Cell &c : m_cells)
            if (c.editor == w)
                return c.editor;
    return nullptr;
}

void Pending::focusLeft(QWidget *field)
{
    if (!field || field->hasFocus())
        return;
    m_redelivering = true;
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(field, &out);
    m_redelivering = false;
}

bool Pending::isField(const QWidget *w) const
{
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (w->findChild<QObject *>(TypingName, Qt::FindDirectChildrenOnly) || cellOf(w))
            return true;
    return false;
}

namespace {

QAbstractItemView *viewOfEditor(const QWidget *editor, QModelIndex *index)
{
    QAbstractItemView *view = nullptr;
    for (QWidget *w = editor->parentWidget(); w && !view; w = w->parentWidget())
        view = qobject_cast<QAbstractItemView *>(w);
    if (!view)
        return nullptr;
    QModelIndex idx = view->indexAt(editor->geometry().center());
    if (view->indexWidget(idx) != editor)
        idx = view->currentIndex();
    if (view->indexWidget(idx) != editor)
        return nullptr;
    *index = idx;
    return view;
}

// Whether a button or an action leaves its window: "Выход" and "Отмена" are the captions of
// leaving in every window of the programs ("Выход - Esc", an icon's tip "Выход" too), Esc its
// key; a control marked by leavesWindow() leaves whatever its caption.
const char *const LeavesProperty = "leavesWindow";

bool leavingCaption(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.section(QStringLiteral(" - "), 0, 0).trimmed();
    return text == QStringLiteral("Выход") || text == QStringLiteral("Отмена");
}

bool leaves(const QObject *control)
{
    if (!control)
        return false;
    if (control->property(LeavesProperty).toBool())
        return true;
    if (const auto *a = qobject_cast<const QAction *>(control))
        return leavingCaption(a->text()) || a->shortcut() == QKeySequence(Qt::Key_Escape);
    if (const auto *b = qobject_cast<const QAbstractButton *>(control)) {
        if (b->text().isEmpty() ? leavingCaption(b->toolTip()) : leavingCaption(b->text()))
            return true;
        if (const auto *tool = qobject_cast<const QToolButton *>(b))
            return leaves(tool->defaultAction());
    }
    return false;
}

} // namespace

void Pending::commit(QWidget *editor)
{
    QModelIndex idx;
    QAbstractItemView *view = viewOfEditor(editor, &idx);
    // What the view does when the editor loses the focus, the editor left open.
    if (QAbstractItemDelegate *delegate = view ? view->itemDelegateForIndex(idx) : nullptr)
        Q_EMIT delegate->commitData(editor);
}

void Pending::close(QWidget *editor)
{
    QModelIndex idx;
    QAbstractItemView *view = viewOfEditor(editor, &idx);
    if (QAbstractItemDelegate *delegate = view ? view->itemDelegateForIndex(idx) : nullptr)
        Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool Pending::act(QWidget *window, bool leaving)
{
    if (!window)
        return false;
    if (leaving) {
        takeBack(window);
        return false;
    }
    return !settle(window, true);
}

bool Pending::eventFilter(QObject *watched, QEvent *event)
{
    if (m_fields.isEmpty() && m_cells.isEmpty())
        return false;
    switch (event->type()) {
    case QEvent::FocusOut: {
        if (m_redelivering || !watched->isWidgetType() || !isField(static_cast<QWidget *>(watched)))
            return false;
        // The box that tells a refusal took the focus: the field or cell keeps its place.
        if (m_telling > 0)
            return true;
        // A button pressed takes the focus before it hears of the press: the field hears of it
        // once the press has settled it (or taken it back), as the button's action would have
        // it; a refused press leaves the focus in the field.
        auto *w = static_cast<QWidget *>(watched);
        auto *to = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason && to && !cellOf(to)
            && to->window() == w->window() && (QApplication::mouseButtons() & Qt::LeftButton) && holds(w->window())) {
            m_focusLeft = w;
            // Should no press follow, the field hears of it all the same.
            QTimer::singleShot(0, this, [this, w = QPointer<QWidget>(w)] {
                if (w && w == m_focusLeft) {
                    m_focusLeft = nullptr;
                    focusLeft(w);
                }
            });
            return true;
        }
        return false;
    }
    case QEvent::Shortcut: {   // a window's key: a QAction's or a QShortcut's
        QWidget *window = QApplication::activeWindow();
        const bool esc = static_cast<QShortcutEvent *>(event)->key() == QKeySequence(Qt::Key_Escape);
        // Esc in an open cell takes back that cell only; the window's Esc waits for the next.
        if (esc) {
            if (QWidget *cell = cellOf(QApplication::focusWidget())) {
                const QPointer<DateEditTyping> typing =
                    cell->findChild<DateEditTyping *>(TypingName, Qt::FindDirectChildrenOnly);
                if (typing)
                    typing->takeBack();
                close(cell);
                return true;
            }
        }
        return act(window, esc || leaves(watched));
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        const bool press = event->type() == QEvent::MouseButtonPress;
        if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
            // Settled as the button is pressed, before the field hears that the press took its
            // focus (a grid would take that for the end of its cell's edit), and again as it is
            // let go (a button that takes no focus).
            const QPointer<QWidget> left = press ? m_focusLeft : QPointer<QWidget>();
            if (press)
                m_focusLeft = nullptr;
            if (!button->isEnabled() || cellOf(button) || !button->rect().contains(me->position().toPoint())
                || !holds(button->window()) || (!press && !button->isDown())
                || !act(button->window(), leaves(button))) {
                // Settled, taken back or nothing to settle: the field hears that the focus left.
                focusLeft(left);
                return false;
            }
            button->setDown(false);
            return true;
        }
        if (press)
            return false;
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            QAction *a = menu->actionAt(me->position().toPoint());
            if (!a || !a->isEnabled() || a->menu() || a->isSeparator())
                return false;
            if (!act(windowOf(menu), leaves(a)))
                return false;
            closeMenus();
            return true;
        }
        if (auto *bar = qobject_cast<QMenuBar *>(watched)) {
            // An item of the menu bar itself (" Выход ").
            QAction *a = bar->actionAt(me->position().toPoint());
            if (!a || !a->isEnabled() || a->menu() || a->isSeparator())
                return false;
            return act(bar->window(), leaves(a));
        }
        return false;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !menu->activeAction()
                || menu->activeAction()->menu())
                return false;
            if (!act(windowOf(menu), leaves(menu->activeAction())))
                return false;
            closeMenus();
            return true;
        }
        // Esc (not a window's key) leaves the window: what is typed is taken back first. In an
        // open cell it is the cell's own (it takes back that cell).
        if (key == Qt::Key_Escape && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (!cellOf(w) && holds(w->window()))
                takeBack(w->window());
        }
        return false;
    }
    case QEvent::Close:
        // The window's close button (or its system menu): leaves.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            takeBack(static_cast<QWidget *>(watched));
        return false;
    default:
        return false;
    }
}

} // namespace

void setMaskedText(QLineEdit *masked, const QString &text)
{
    masked->setText(QString());
    const QString blank = masked->displayText();
    for (int i = 0; i < text.size() && i < blank.size(); ++i) {
        if (text[i] == Blank || text[i] == blank[i])
            continue;
        masked->setCursorPosition(i);
        masked->insert(QString(text[i]));
    }
}

void typeWholeDates(QDateTimeEdit *field)
{
    QLineEdit *line = field->findChild<QLineEdit *>();
    if (!line)
        return;
    auto *typing = new DateEditTyping(field, line);
    field->installEventFilter(typing);
    line->installEventFilter(typing);
    // Ahead of the filters installed after this one (a grid's editor gets its delegate's at
    // once): Tab or Enter on a text refused stays in the field.
    QTimer::singleShot(0, typing, [field, typing] { field->installEventFilter(typing); });
    if (typing->inCell()) {
        QPointer<DateEditTyping> t = typing;
        settledByActions(field, [t] { return t ? t->notTaken() : QString(); });
    }
}

void settledByActions(QWidget *editor, std::function<QString()> fault)
{
    Pending::instance().addCell(editor, std::move(fault));
}

void leavesWindow(QObject *control)
{
    control->setProperty(LeavesProperty, true);
}

QString notTaken(const QDateTimeEdit *field)
{
    const auto *typing = field->findChild<QObject *>(TypingName, Qt::FindDirectChildrenOnly);
    return typing ? static_cast<const DateEditTyping *>(typing)->notTaken() : QString();
}

void typeWholeDates(QLineEdit *masked, std::function<QString()> fault)
{
    auto *typing = new MaskedTyping(masked);
    masked->installEventFilter(typing);
    for (const QWidget *w = masked->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(w))
            return;   // a cell's editor: its delegate says what settles it
    if (!fault)
        fault = [masked] { return MaskedTyping::fault(masked); };
    Pending::instance().addCell(masked, std::move(fault), [masked, typing] { typing->takeBack(masked); });
}

} // namespace common
