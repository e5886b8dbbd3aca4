#include "common/widgets/WholeDates.h"

#include "common/Clock.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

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

// A click of the left button into the text.
bool clicked(QEvent *event)
{
    return (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
}

class DateEditTyping : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A click into the text (the line inside the field takes it) starts the next date
        // typed afresh, wherever it put the cursor and whether or not the field had the focus.
        if (watched != parent()) {
            if (clicked(event))
                m_fresh = true;
            return false;
        }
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
        if (clicked(event)) {
            m_clicked = true;
        } else if (event->type() == QEvent::FocusOut) {
            m_clicked = false;
        } else if (digitTyped(event)) {
            const bool restart = m_clicked || (!line->hasSelectedText() && line->cursorPosition() >= line->text().size());
            m_clicked = false;
            if (restart && !line->text().isEmpty() && line->hasAcceptableInput()) {
                line->setText(QString());
                line->setCursorPosition(0);
            }
        } else if (event->type() == QEvent::KeyPress) {
            m_clicked = false;   // an arrow or a deletion after the click works on the place clicked
        }
        return false;
    }

private:
    bool m_clicked = false;
};

} // namespace

void typeWholeDates(QDateTimeEdit *field)
{
    auto *typing = new DateEditTyping(field);
    field->installEventFilter(typing);
    if (QLineEdit *line = field->findChild<QLineEdit *>())
        line->installEventFilter(typing);
}

void typeWholeDates(QLineEdit *masked)
{
    masked->installEventFilter(new MaskedTyping(masked));
}

} // namespace common
