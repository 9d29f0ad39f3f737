#include "platform/ui/ContentHost.h"

#include <QVBoxLayout>

namespace Tessary::Platform::Ui {

ContentHost::ContentHost(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void ContentHost::SetContent(QWidget* content)
{
    if (content == m_content)
        return;
    if (m_content) {
        // Deleted later: the old view may be the one whose handler asked for the change.
        m_content->hide();
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
        content->show();
    }
}

} // namespace Tessary::Platform::Ui
