/*
 * Shows help pages in a text browser with its own history buttons, in one window shared by all
 * callers. showPage creates that window when there is none, hangs it under the running modal
 * window if there is one, then loads the page and brings it to the front. The browser's signals
 * drive the buttons and the title, so showPage only has to set the source.
 */
#include "common/widgets/HelpViewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace core {

namespace {
// Becomes null by itself when the viewer is deleted, on closing or together with its owner, so the
// next showPage builds a new one.
QPointer<HelpViewer> g_viewer;
}

HelpViewer::HelpViewer(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FHelp"));
    setWindowTitle(QStringLiteral("Справка"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("Browser"));
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(true);   // a web address goes to the desktop's browser

    auto button = [this](const QString &name, const QString &text, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        return b;
    };
    QToolButton *contents = button(QStringLiteral("SBContents"), QStringLiteral("Содержание"), QStyle::SP_DirHomeIcon);
    m_back = button(QStringLiteral("SBBack"), QStringLiteral("Назад"), QStyle::SP_ArrowBack);
    m_forward = button(QStringLiteral("SBForward"), QStringLiteral("Вперёд"), QStyle::SP_ArrowForward);
    // Both start disabled, since the browser reports its history only once it changes.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(contents, &QToolButton::clicked, this, [this] {
        // Empty until showPage has run: a viewer constructed directly has no contents page to go
        // to.
        if (!m_contents.isEmpty())
            m_browser->setSource(QUrl::fromLocalFile(m_contents));
    });
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Справка") : QStringLiteral("Справка - ") + title);
    });

    auto *bar = new QHBoxLayout;
    bar->addWidget(contents);
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addStretch(1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(m_browser);
    resize(760, 600);
}

HelpViewer *HelpViewer::instance()
{
    return g_viewer;
}

HelpViewer *HelpViewer::showPage(const QString &file)
{
    if (!g_viewer) {
        g_viewer = new HelpViewer;
        g_viewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    // A window shown while a modal one runs is blocked unless it belongs to the modal one.
    QWidget *owner = QApplication::activeModalWidget();
    // A widget cannot be its own parent, so the present owner is kept.
    if (owner == g_viewer)
        owner = g_viewer->parentWidget();
    // The flags are passed along because setParent without them would turn the window into a child
    // embedded in its owner. Reparenting also hides the viewer, which the show() below undoes.
    // With no modal window the owner is null and the viewer is detached from its former one.
    if (g_viewer->parentWidget() != owner)
        g_viewer->setParent(owner, g_viewer->windowFlags());
    const QFileInfo fi(file);
    // Taken from the page's own folder: for "help/100.html" the contents button opens "index.html"
    // in that same "help".
    g_viewer->m_contents = fi.absolutePath() + QStringLiteral("/index.html");
    g_viewer->m_browser->setSearchPaths({fi.absolutePath()});
    g_viewer->m_browser->setSource(QUrl::fromLocalFile(fi.absoluteFilePath()));
    g_viewer->show();
    g_viewer->raise();
    g_viewer->activateWindow();
    return g_viewer;
}

} // namespace core
