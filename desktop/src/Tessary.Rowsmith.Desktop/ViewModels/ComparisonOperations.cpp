// The key and filter choices, the script operations and the sync of an open comparison. Their
// bodies are not built yet: each Built test stays false, so their commands stay disabled.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

bool ComparisonViewModel::WriteBuilt()
{
    return false;
}

bool ComparisonViewModel::OpenBuilt()
{
    return false;
}

bool ComparisonViewModel::ChooseBuilt()
{
    return false;
}

QCoro::Task<> ComparisonViewModel::ChooseKeyAsync(QString)
{
    co_return;
}

QCoro::Task<> ComparisonViewModel::ChooseFilterAsync(QString)
{
    co_return;
}

QCoro::Task<> ComparisonViewModel::ShowScriptAsync(Platform::Core::CancellationToken)
{
    co_return;
}

QCoro::Task<> ComparisonViewModel::SaveScriptAsync(Platform::Core::CancellationToken)
{
    co_return;
}

QCoro::Task<> ComparisonViewModel::SyncAsync(Platform::Core::CancellationToken)
{
    co_return;
}

QCoro::Task<> ComparisonViewModel::OpenScriptAsync()
{
    co_return;
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
