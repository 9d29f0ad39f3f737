#pragma once

#include <QWidget>

namespace Tessary::Desktop::Views {

class AssistantPanel;

// The assistant in a window of its own, owned by the main window; its panel's Dock closes it.
class AssistantWindow : public QWidget {
    Q_OBJECT
public:
    explicit AssistantWindow(QWidget* owner = nullptr);

    AssistantPanel* Panel() const { return m_panel; }

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AssistantPanel* m_panel;
};

} // namespace Tessary::Desktop::Views
