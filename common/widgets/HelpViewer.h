#pragma once

#include <QDialog>

class QTextBrowser;
class QToolButton;

namespace core {

// The program's own viewer of its help pages: the page of a topic, the contents, links between
// pages, back and forward. One viewer for the whole program, shown beside the windows (not
// modal) and brought to the front with the page asked for.
class HelpViewer : public QDialog
{
    Q_OBJECT

public:
    explicit HelpViewer(QWidget *parent = nullptr);

    // Shows the page (an HTML file of the help folder), creating the viewer the first time.
    static HelpViewer *showPage(const QString &file);
    // The viewer when it has been created.
    static HelpViewer *instance();

    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
    QToolButton *m_back;
    QToolButton *m_forward;
    QString m_contents;
};

} // namespace core
