#pragma once

#include "assistant/AssistantService.h"
#include "support/common/AwaitTask.h"
#include "support/common/TemporaryFolder.h"
#include "support/secrets/FakeSecretStore.h"
#include "shell/Assistant/ScriptedProvider.h"

#include <memory>

namespace Tessary::Tests::ShellAssistant {

using Tests::Await;

// An assistant service over a temporary "assistant.json", an in-memory secret store and a
// scripted provider.
struct AssistantFixture {
    TemporaryFolder Folder;
    std::shared_ptr<FakeSecretStore> Secrets = std::make_shared<FakeSecretStore>();
    std::shared_ptr<ScriptedProvider> Provider = std::make_shared<ScriptedProvider>();
    Tessary::Assistant::AssistantService Service{Tessary::Assistant::AssistantSettingsStore(Folder.File("assistant.json")),
                                                 Tessary::Assistant::AssistantSecrets(Secrets), Provider};

    // Saved settings and, when given, a key for their provider.
    void SetUp(Tessary::Assistant::AssistantProvider provider, const QString& model, const QString& key = "sk-test")
    {
        Service.Settings().Save(Tessary::Assistant::AssistantSettings{provider, std::nullopt, model});
        if (!key.isEmpty())
            Service.Secrets().Set(provider, key);
    }
};

} // namespace Tessary::Tests::ShellAssistant
