#include "shell/Views/ConfirmWindow.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/StyleClass.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tessary::Desktop::Views {

ConfirmWindow::ConfirmWindow(QWidget* owner) : QDialog(owner), m_question(new QLabel(this)), m_detail(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Tessary"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    m_question->setObjectName(QStringLiteral("QuestionText"));
    m_question->setTextFormat(Qt::PlainText);
    m_question->setWordWrap(true);
    QFont bold = m_question->font();
    bold.setWeight(QFont::DemiBold);
    bold.setPixelSize(16);
    m_question->setFont(bold);
    m_detail->setObjectName(QStringLiteral("DetailText"));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    // An empty detail still takes its line below the question.
    m_detail->setMinimumHeight(m_detail->fontMetrics().height());
    Platform::Ui::StyleClass::Add(m_detail, QStringLiteral("muted"));
    layout->addWidget(m_question);
    layout->addWidget(m_detail);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* yes = new QPushButton(QStringLiteral("Yes"), this);
    yes->setObjectName(QStringLiteral("YesButton"));
    yes->setMinimumWidth(80);
    Platform::Ui::StyleClass::Add(yes, QStringLiteral("accent"));
    auto* no = new QPushButton(QStringLiteral("No"), this);
    no->setObjectName(QStringLiteral("NoButton"));
    no->setMinimumWidth(80);
    no->setDefault(true);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    layout->addLayout(buttons);
    setTabOrder(no, yes);
    no->setFocus();

    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    Platform::Ui::Dialogs::FitHeightToContent(this, 480);
}

void ConfirmWindow::SetQuestion(const QString& question)
{
    m_question->setText(question);
}

void ConfirmWindow::SetDetail(const QString& detail)
{
    m_detail->setText(detail);
}

} // namespace Tessary::Desktop::Views
