#pragma once

#include "Tessary.Rowsmith.Desktop/Services/ServicesFixture.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonItemViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "platform/mvvm/AsyncRelayCommand.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace Tessary::Tests::Workspace {

using Rowsmith::Desktop::ViewModels::ComparisonItemViewModel;
using Rowsmith::Desktop::ViewModels::ComparisonViewModel;
using Rowsmith::Desktop::ViewModels::MainViewModel;

// Windows sign-in on server "srv" unless told otherwise.
inline SavedComparison Pair(const char* source, const char* target, const char* server = "srv")
{
    return SavedComparison{SqlTarget{S(server), S(source), SqlSignIn::Windows, false, std::nullopt},
                           SqlTarget{S(server), S(target), SqlSignIn::Windows, false, std::nullopt}};
}

// The main view model over the fixture's services; both databases of every side are empty, so
// each compare ends at once. Seed the store before the first Main().
class MainFixture : public ServicesFixture {
protected:
    MainViewModel& Main()
    {
        if (!m_main)
            m_main = std::make_unique<MainViewModel>(services);
        return *m_main;
    }

    QStringList Listed()
    {
        QStringList names;
        for (ComparisonItemViewModel* entry : Main().Comparisons())
            names.append(entry->Name());
        return names;
    }

    QStringList Stored() const
    {
        QStringList names;
        for (const SavedComparison& c : store.Comparisons())
            names.append(c.Name());
        return names;
    }

    ComparisonItemViewModel* Entry(const char* name)
    {
        for (ComparisonItemViewModel* entry : Main().Comparisons())
            if (entry->Name() == S(name))
                return entry;
        ADD_FAILURE() << "no entry " << name;
        return nullptr;
    }

    // Selects the entry and lets the compare it starts run to its end.
    ComparisonViewModel* Open(const char* name)
    {
        Main().SetSelected(Entry(name));
        Settle();
        return Main().Current();
    }

    void Settle()
    {
        EXPECT_TRUE(PumpUntil([&] { return !Main().Current() || !Main().Current()->IsBusy(); }));
        PumpQueued();
    }

    // A folder where the file is moved to: every later write of the store fails.
    void BreakStore()
    {
        QFile::remove(store.Path());
        QDir().mkpath(store.Path());
    }

    static void Run(Platform::Mvvm::Command* command)
    {
        if (auto* async = qobject_cast<Platform::Mvvm::AsyncRelayCommand*>(command))
            QCoro::waitFor(async->ExecuteAsync());
        else
            command->Execute();
    }

    std::unique_ptr<MainViewModel> m_main;
};

} // namespace Tessary::Tests::Workspace
