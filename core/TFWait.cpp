/*
 * Builds a small titled window around a standard picture. The first setLine() adds a text row
 * below it, and until then line() gives an empty text.
 */
#include "core/TFWait.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

TFWait::TFWait(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FWait"));
    setWindowTitle(QStringLiteral("ЖДИТЕ !"));
    // CustomizeWindowHint drops the default title bar buttons, so only the title comes back.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(64, 64));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(picture);
    resize(320, 120);
}

void TFWait::setLine(const QString &text)
{
    // Made once; later calls only change its text.
    if (!m_line) {
        m_line = new QLabel(this);
        m_line->setObjectName(QStringLiteral("LWait"));
        m_line->setAlignment(Qt::AlignCenter);
        layout()->addWidget(m_line);
    }
    m_line->setText(text);
}

QString TFWait::line() const
{
    return m_line ? m_line->text() : QString();
}
