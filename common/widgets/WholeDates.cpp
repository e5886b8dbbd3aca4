#include "common/widgets/WholeDates.h"

#include "common/Clock.h"
#include "common/TypedDate.h"
#include "common/TypedParts.h"
#include "common/widgets/Messages.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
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
                if (k->key() == Qt::Key_Backspace && m_typing.active && !m_typing.keys.isEmpty()) {
                    m_typing.keys.chop(1);
                    show(line);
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
};

// ------------------------------------------------------------------ date edits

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
                m_pending = false;
                m_typing.end();
            }
        });
    }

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
            m_typing.end();
            break;
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            m_typing.end();
            m_fresh = false;
            // The calendar opened, or another window came up over this one: what was typed
            // stays for when the operator comes back.
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
                break;
            if (pendingShown()) {
                const QString fault = this->fault();
                restore();
                QPointer<QDateTimeEdit> field = m_field;
                const QString kept = m_field->text();
                QTimer::singleShot(0, m_field, [field, fault, kept] {
                    if (field)
                        core::showError(followedBy(fault, QStringLiteral("В поле оставлено ") + kept + QLatin1Char('.')),
                                        field->window());
                });
            }
            break;
        }
        case QEvent::Wheel:
            if (pendingShown())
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

    // Why what the field shows was not taken; empty when it shows its date.
    QString notTaken() const { return pendingShown() ? fault() : QString(); }

private:
    bool keyPress(QKeyEvent *k)
    {
        if (m_field->isReadOnly())
            return false;
        const QChar key = typedKey(k);
        if (key.isNull()) {
            switch (k->key()) {
            case Qt::Key_Backspace:
                if (m_typing.active && !m_typing.keys.isEmpty()) {
                    m_typing.keys.chop(1);
                    apply();
                    return true;
                }
                break;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Enter:
            case Qt::Key_Return:
                m_typing.end();
                if (pendingShown()) {
                    // Refused: the operator is told why, and what was typed stays to be mended.
                    core::showError(fault(), m_field->window());
                    return true;
                }
                m_fresh = false;
                return false;
            default:
                if (modifierOnly(k))
                    return false;
                break;
            }
            if (pendingShown())
                restore();
            m_typing.end();
            m_fresh = false;
            return false;
        }
        const TypedParts parts = TypedParts::fromFormat(m_field->displayFormat());
        if (parts.isEmpty())
            return false;
        if (!m_typing.active) {
            if (!pendingShown()) {
                m_pending = false;
                m_original = m_field->dateTime();
            }
            m_typing.active = true;
            m_typing.before = shownText(parts);
            m_typing.start = startPart(parts, m_line, m_typing.before, m_fresh || cleared());
            m_fresh = false;
        }
        m_typing.keys += key;
        apply();
        return true;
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
        if (pendingShown())
            return m_line->text();
        if (cleared())
            return common::now().toString(m_field->displayFormat());
        const QString t = valueText();
        return t.size() == parts.blank().size() ? t : parts.blank();
    }

    QString valueText() const { return m_field->dateTime().toString(m_field->displayFormat()); }

    // What was typed is shown and differs from the date the field holds.
    bool pendingShown() const { return m_pending && m_line->text() != valueText(); }

    // The date and time a whole text means, invalid when it is none or lies outside the
    // field's range or the years the records can mean.
    QDateTime meant(const QString &text) const
    {
        const QString format = m_field->displayFormat();
        const TypedParts parts = TypedParts::fromFormat(format);
        QDateTime dt;
        if (!parts.hasDate()) {
            const QTime t = QTime::fromString(text, format);
            dt = t.isValid() ? QDateTime(m_field->date(), t) : QDateTime();
        } else if (format.contains(QLatin1Char('H')) || format.contains(QLatin1Char('h'))) {
            dt = QDateTime::fromString(text, format);
        } else {
            const QDate d = QDate::fromString(text, format);
            dt = d.isValid() ? QDateTime(d, m_field->time()) : QDateTime();
        }
        if (!dt.isValid() || dt < m_field->minimumDateTime() || dt > m_field->maximumDateTime())
            return {};
        if (parts.hasDate() && (dt.date().year() < FirstTypedYear || dt.date().year() > LastTypedYear))
            return {};
        return dt;
    }

    // Why the text shown is not taken.
    QString fault() const
    {
        const QString shown = m_line->text();
        const TypedParts parts = TypedParts::fromFormat(m_field->displayFormat());
        if (!parts.hasDate())
            return typedTimeFault(shown);
        const bool withTime =
            m_field->displayFormat().contains(QLatin1Char('H')) || m_field->displayFormat().contains(QLatin1Char('h'));
        const TypedDate r = withTime ? readTypedDateTime(shown) : readTypedDate(shown);
        if (r.status == TypedStatus::Invalid)
            return r.fault;
        return QStringLiteral("Дата \"") + shown + QStringLiteral("\" вне допустимых пределов.");
    }

    void setShown(const QString &text, int cursor)
    {
        // Shown as typed, not read: the field must not make a date of it by itself (31.11 as
        // 30.11).
        // Nor its validator (which makes the 31st of a 30-day month its 30th).
        const QValidator *validator = m_line->validator();
        const bool blocked = m_line->blockSignals(true);
        m_line->setValidator(nullptr);
        m_line->setText(text);
        m_line->setValidator(validator);
        m_line->blockSignals(blocked);
        m_line->setCursorPosition(cursor);
    }

    void apply()
    {
        const TypedParts parts = TypedParts::fromFormat(m_field->displayFormat());
        const TypedParts::Result r = parts.type(m_typing.before, m_typing.start, m_typing.keys);
        const QDateTime dt = r.text.contains(Blank) ? QDateTime() : meant(r.text);
        // Until what is typed is a date, the field holds the one it held before the typing: no
        // date taken on the way (the month of 05 before a whole date) outlives it.
        m_applying = true;
        m_field->setDateTime(dt.isValid() ? dt : m_original);
        m_applying = false;
        m_pending = !dt.isValid();
        setShown(r.text, r.cursor);
    }

    // The field shows again the date it held before the typing.
    void restore()
    {
        m_applying = true;
        m_field->setDateTime(m_original);
        m_applying = false;
        m_pending = false;
        setShown(valueText(), 0);
    }

    QDateTimeEdit *m_field;
    QLineEdit *m_line;
    Typing m_typing;
    QDateTime m_original;
    bool m_fresh = false;
    bool m_pending = false;    // what is shown was typed and not taken
    bool m_applying = false;
};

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
}

QString notTaken(const QDateTimeEdit *field)
{
    const auto *typing = field->findChild<QObject *>(TypingName, Qt::FindDirectChildrenOnly);
    return typing ? static_cast<const DateEditTyping *>(typing)->notTaken() : QString();
}

void typeWholeDates(QLineEdit *masked)
{
    masked->installEventFilter(new MaskedTyping(masked));
}

} // namespace common
