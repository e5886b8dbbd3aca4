#include "core/WindowParts.h"

#include "common/CardCode.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace core {

namespace {

// A button that is not the window's default still takes Enter when it has the focus, as it takes
// the space bar.
class Button : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!autoDefault() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            && e->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};

// Digits and A-F up to a length; a-f become A-F rather than being refused.
class HexCodeValidator : public QValidator
{
public:
    HexCodeValidator(int maxDigits, QObject *parent)
        : QValidator(parent)
        , m_max(maxDigits)
    {
    }

    State validate(QString &input, int &) const override
    {
        if (input.size() > m_max)
            return Invalid;
        QString upper = input;
        for (QChar &c : upper)
            if (c.unicode() >= u'a' && c.unicode() <= u'f')
                c = QChar(c.unicode() - u'a' + u'A');
        for (QChar c : std::as_const(upper))
            if (!common::isCodeHexDigit(c))
                return Invalid;
        input = upper;
        return Acceptable;
    }

private:
    int m_max;
};

} // namespace

void hexCodeField(QLineEdit *edit, int maxDigits)
{
    edit->setValidator(new HexCodeValidator(maxDigits, edit));
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, bool isDefault)
{
    auto *b = new Button(caption, parent);
    b->setObjectName(name);
    b->setDefault(isDefault);
    b->setAutoDefault(isDefault);
    return b;
}

void limitDropDown(QComboBox *combo, int rows)
{
    combo->setMaxVisibleItems(rows);
    // Some styles show a non-editable list as a menu over the whole screen and ignore the
    // number of rows; the plain list view keeps to it.
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

QHBoxLayout *buttonRow(const QList<QWidget *> &left, const QList<QWidget *> &right)
{
    auto *row = new QHBoxLayout;
    for (QWidget *w : left)
        row->addWidget(w);
    row->addStretch(1);
    for (QWidget *w : right)
        row->addWidget(w);
    return row;
}

} // namespace core
