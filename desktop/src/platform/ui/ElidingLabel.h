#pragma once

#include <QFrame>
#include <QString>

namespace Tessary::Platform::Ui {

// A one-line plain text that is cut with a trailing "…" when it does not fit, so it never pushes
// its neighbours aside. Its colour and font follow the style sheet like a label's.
class ElidingLabel : public QFrame {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    // What is painted at the current width.
    QString ShownText() const;

    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace Tessary::Platform::Ui
