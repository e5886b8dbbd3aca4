#include "common/widgets/WholeDates.h"

#include "common/Clock.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace common {

namespace {

// The digit of a key press, or nothing.
bool digitTyped(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const QString text = static_cast<QKeyEvent *>(event)->text();
    return !text.isEmpty() && text.front().isDigit();
}

class DateEditTyping : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *field = static_cast<QDateTimeEdit *>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
            m_fresh = true;
            break;
        case QEvent::FocusOut:
            m_fresh = false;
            break;
        case QEvent::KeyPress: {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            const QLineEdit *line = field->findChild<QLineEdit *>();
            if (text.isEmpty() || !line)
                break;
            // A separator typed where the field has moved on by itself (a day or month typed
            // whole) is the one already passed: it must not skip a part.
            if (QStringLiteral("./-,").contains(text.front())) {
                const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
                if (at > 0 && !line->text().at(at - 1).isDigit())
                    return true;
            }
            if (digitTyped(event) && (m_fresh || allSelected(line) || afterWholeDate(field, line))) {
                // A cleared field (its special text shown) starts from today's date.
                if (!field->specialValueText().isEmpty() && field->date() == field->minimumDate())
                    field->setDate(common::now().date());
                field->setSelectedSection(field->sectionAt(0));
            }
            m_fresh = false;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    static bool allSelected(const QLineEdit *line)
    {
        return line->hasSelectedText() && line->selectedText() == line->text();
    }
    // The cursor stands after a whole date (every part typed to its full width).
    static bool afterWholeDate(const QDateTimeEdit *field, const QLineEdit *line)
    {
        const QString text = line->text();
        return !line->hasSelectedText() && line->cursorPosition() == text.size()
            && text.size() == field->displayFormat().size()
            && QDateTime::fromString(text, field->displayFormat()).isValid();
    }

    bool m_fresh = false;
};

class MaskedTyping : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *line = static_cast<QLineEdit *>(watched);
        if (digitTyped(event) && !line->hasSelectedText() && line->cursorPosition() >= line->text().size()
            && !line->text().isEmpty() && line->hasAcceptableInput()) {
            line->setText(QString());
            line->setCursorPosition(0);
        }
        return false;
    }
};

} // namespace

void typeWholeDates(QDateTimeEdit *field)
{
    field->installEventFilter(new DateEditTyping(field));
}

void typeWholeDates(QLineEdit *masked)
{
    masked->installEventFilter(new MaskedTyping(masked));
}

} // namespace common
