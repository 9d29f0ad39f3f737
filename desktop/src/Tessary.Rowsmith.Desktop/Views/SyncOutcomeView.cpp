/*
 * Shows the result of the last sync as up to three texts under a caption: message, error and
 * compare error. The binder watches LastSync and calls Show, which reads the outcome afresh and
 * fills all three boxes, so nothing from an earlier sync remains. The view hides itself when there
 * is nothing to tell.
 */
#include "Tessary.Rowsmith.Desktop/Views/SyncOutcomeView.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/ShortTextBox.h"
#include "platform/ui/Binder.h"
#include "platform/ui/StyleClass.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Tessary::Rowsmith::Desktop::Views {

SyncOutcomeView::SyncOutcomeView(ViewModels::ComparisonViewModel* comparison, QWidget* parent)
    : QWidget(parent), m_comparison(comparison), m_error(new ShortTextBox(QStringLiteral("SyncError"), QStringLiteral("error"))),
      m_message(new ShortTextBox(QStringLiteral("SyncMessage"))),
      m_compareError(new ShortTextBox(QStringLiteral("SyncCompareError"), QStringLiteral("error")))
{
    setObjectName(QStringLiteral("LastSync"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 4, 0, 0);
    stack->setSpacing(2);
    auto* caption = new QLabel(QStringLiteral("LAST SYNC"));
    Platform::Ui::StyleClass::Add(caption, QStringLiteral("column"));
    stack->addWidget(caption);
    for (ShortTextBox* text : {m_message, m_error, m_compareError})
        stack->addWidget(text);
    hide();
    // Without a comparison nothing is watched, so the view stays hidden.
    if (!comparison)
        return;
    auto* binder = new Platform::Ui::Binder(this);
    binder->Watch(*comparison, "LastSync", [this] { Show(); });
}

void SyncOutcomeView::Show()
{
    const std::optional<ViewModels::SyncOutcome> outcome = m_comparison ? m_comparison->LastSync() : std::nullopt;
    // Picks one field of the outcome by member pointer; with no outcome each field reads as none,
    // which hides its box.
    const auto text = [&](std::optional<QString> ViewModels::SyncOutcome::*field) {
        return outcome ? (*outcome).*field : std::nullopt;
    };
    std::optional<QString> error = text(&ViewModels::SyncOutcome::Error);
    const std::optional<QString> message = text(&ViewModels::SyncOutcome::Message);
    // A report that begins with its own warning (a commit whose outcome is unknown) says it once.
    if (error && message && message->startsWith(*error))
        error.reset();
    m_error->SetText(error);
    m_message->SetText(message);
    m_compareError->SetText(text(&ViewModels::SyncOutcome::CompareError));
    // isHidden tells whether a box itself was hidden. isVisible would also be false while this
    // parent is hidden, so the view could never show itself again.
    setVisible(!m_error->isHidden() || !m_message->isHidden() || !m_compareError->isHidden());
}

} // namespace Tessary::Rowsmith::Desktop::Views
