#pragma once

#include <QPointer>
#include <QWidget>

namespace Tessary::Platform::Ui {

// Holds one child view that fills it; a new content replaces (and deletes) the old one. Views
// use it where the content follows a view model: build the view for the new model, hand it in.
class ContentHost : public QWidget {
    Q_OBJECT
public:
    explicit ContentHost(QWidget* parent = nullptr);

    QWidget* Content() const { return m_content; }
    // Takes ownership; none clears the host.
    void SetContent(QWidget* content);

private:
    QPointer<QWidget> m_content;
};

} // namespace Tessary::Platform::Ui
