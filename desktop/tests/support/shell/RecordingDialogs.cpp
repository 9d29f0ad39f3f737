#include "support/shell/RecordingDialogs.h"

namespace Tessary::Tests {

QCoro::Task<bool> RecordingDialogs::ConfirmAsync(QString question, QString detail)
{
    Asked.append({std::move(question), std::move(detail)});
    co_return Answers.isEmpty() ? Default : Answers.takeFirst();
}

} // namespace Tessary::Tests
