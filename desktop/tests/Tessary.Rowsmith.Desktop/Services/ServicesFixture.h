#pragma once

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "engine/QStringPrinting.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "sql-access/SqlPasswords.h"
#include "support/common/AwaitTask.h"
#include "support/common/TemporaryFolder.h"
#include "support/desktop/ScriptedWindows.h"
#include "support/engine/FakeSql.h"
#include "support/qt/Pump.h"
#include "support/secrets/FakeSecretStore.h"
#include "support/shell/FakeSignIn.h"
#include "support/shell/RecordingDialogs.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace Tessary::Tests::Workspace {

using Rowsmith::Desktop::Services::ComparisonStore;
using Rowsmith::Desktop::Services::RowsmithServices;
using Rowsmith::Desktop::Services::SavedComparison;
using Sql::SqlSignIn;
using Sql::SqlTarget;

inline QString S(const char* text) { return QString::fromUtf8(text); }

// The workspace's long-lived services over a fake sign-in, scripted databases, windows and an
// in-memory secret store. The SQL factory records the credential of every service it makes.
class ServicesFixture : public ::testing::Test {
protected:
    TemporaryFolder folder;
    FakeSignIn signIn;
    Desktop::Settings::SettingsStore settings{folder.File(S("desktop.json"))};
    Desktop::ViewModels::AccountViewModel account{signIn, settings};
    ComparisonStore store{folder.File(S("rowsmith-desktop.json"))};
    RecordingDialogs dialogs;
    Rowsmith::Desktop::Testing::ScriptedWindows windows;
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    Sql::SqlPasswords passwords{secrets};
    std::shared_ptr<Rowsmith::Testing::FakeSql> sql = std::make_shared<Rowsmith::Testing::FakeSql>();
    std::mutex made;
    QList<RowsmithServices::Credential> credentials; // one per service made, null for none
    RowsmithServices services{[this](RowsmithServices::Credential credential) {
                                  std::lock_guard lock(made);
                                  credentials.append(std::move(credential));
                                  return std::shared_ptr<Sql::ISqlService>();
                              },
                              account, nullptr, settings, store, dialogs, windows, passwords,
                              [this](std::shared_ptr<Sql::ISqlService>) -> std::shared_ptr<Rowsmith::RowsmithSql> { return sql; }};
};

} // namespace Tessary::Tests::Workspace
