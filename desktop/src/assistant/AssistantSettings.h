#pragma once

#include "assistant/AssistantProvider.h"

#include <QString>

#include <optional>

namespace Tessary::Assistant {

// The user's choice of provider, endpoint and model, as "assistant.json" keeps it.
struct AssistantSettings {
    AssistantProvider Provider = AssistantProvider::Anthropic;
    // The base address of the provider's API; none means the provider's public endpoint.
    std::optional<QString> Endpoint{};
    QString Model{};

    // The public endpoint when Endpoint is blank, else Endpoint trimmed without trailing "/".
    QString EndpointOrDefault() const;
    // "OpenAI" for OpenAI, "Anthropic" for any other value.
    QString ProviderName() const { return NameOf(Provider); }

    static QString NameOf(AssistantProvider provider);
    // "anthropic" and "claude" give Anthropic, "openai" gives OpenAI (trimmed, any case); else none.
    static std::optional<AssistantProvider> Parse(const std::optional<QString>& text);

    // The settings made fit to use (endpoint none when blank, else trimmed without trailing "/";
    // model trimmed), or an AssistantException with the sentence that says what is wrong.
    AssistantSettings Checked() const;

    friend bool operator==(const AssistantSettings&, const AssistantSettings&) = default;
    QString ToString() const;
};

} // namespace Tessary::Assistant
