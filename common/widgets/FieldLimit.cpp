/*
 * Gives a line edit a hint naming its maximum length, and a filter that shows the same text when a
 * printable key reaches the full field. The filter only watches: the key still goes on to the
 * field.
 */
#include "common/widgets/FieldLimit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <QToolTip>

namespace common {

namespace {

class LimitSayer : public QObject
{
public:
    explicit LimitSayer(QLineEdit *field)
        : QObject(field)
        , m_field(field)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto *ke = static_cast<QKeyEvent *>(e);
        const QString typed = ke->text();
        // Keys such as Backspace carry no printable text, and Ctrl or Alt combinations are not
        // typed characters.
        if (typed.isEmpty() || !typed.at(0).isPrint() || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // A character over a selection replaces it and is taken.
        if (m_field->hasSelectedText() || m_field->isReadOnly() || m_field->text().size() < m_field->maxLength())
            return false;
        QToolTip::showText(m_field->mapToGlobal(QPoint(0, m_field->height())), lengthLimitText(m_field->maxLength()),
                           m_field);
        return false;
    }

private:
    QLineEdit *m_field;
};

} // namespace

QString lengthLimitText(int maxLength)
{
    return QStringLiteral("Не более %1 символов").arg(maxLength);
}

void sayLengthLimit(QLineEdit *field)
{
    // The hint reads the limit once, so setMaxLength() must come first; the filter reads it at
    // each key.
    field->setToolTip(lengthLimitText(field->maxLength()));
    new LimitSayer(field);
}

} // namespace common
