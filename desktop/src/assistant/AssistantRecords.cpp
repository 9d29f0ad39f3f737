// The printed forms of the assistant's records and the reply's computed properties.
#include "assistant/AssistantActions.h"
#include "assistant/AssistantContext.h"
#include "assistant/AssistantModel.h"
#include "assistant/AssistantProvider.h"
#include "assistant/AssistantReply.h"
#include "assistant/AssistantRequest.h"
#include "sql-access/Schema/RecordText.h"

namespace Tessary::Assistant {

using Sql::Schema::RecordText;

namespace {

// Lists print by element type and count, never their elements, as the schema records do.
template <class T>
QString ListText(const std::shared_ptr<const QList<T>>& list, QStringView elementType)
{
    if (!list)
        return {};
    return QStringLiteral("List<%1>(%2)").arg(elementType).arg(list->size());
}

} // namespace

QString ToString(AssistantRole role)
{
    switch (role) {
    case AssistantRole::User: return QStringLiteral("User");
    case AssistantRole::Assistant: return QStringLiteral("Assistant");
    case AssistantRole::Action: return QStringLiteral("Action");
    case AssistantRole::Result: return QStringLiteral("Result");
    }
    return QString::number(qint32(role));
}

QString ToString(AssistantProvider provider)
{
    switch (provider) {
    case AssistantProvider::Anthropic: return QStringLiteral("Anthropic");
    case AssistantProvider::OpenAI: return QStringLiteral("OpenAI");
    }
    return QString::number(qint32(provider));
}

QString AssistantMessage::ToString() const
{
    return RecordText(u"AssistantMessage")
        .Field(u"Role", Assistant::ToString(Role))
        .Field(u"Text", Text)
        .Field(u"CallId", CallId)
        .Field(u"Action", Action)
        .Field(u"Arguments", Arguments)
        .Done();
}

QString AssistantAction::ToString() const
{
    return RecordText(u"AssistantAction")
        .Field(u"Name", Name)
        .Field(u"Description", Description)
        .Field(u"Parameters", Parameters)
        .Field(u"Changes", Changes)
        .Done();
}

QString AssistantCall::ToString() const
{
    return RecordText(u"AssistantCall").Field(u"Id", Id).Field(u"Name", Name).Field(u"Arguments", Arguments).Done();
}

QString AssistantContext::ToString() const
{
    return RecordText(u"AssistantContext")
        .Field(u"Tool", Tool)
        .Field(u"Platform", Platform)
        .Field(u"Dialect", Dialect)
        .Field(u"SignedInAs", SignedInAs)
        .Field(u"Server", Server)
        .Field(u"Database", Database)
        .Field(u"Target", Target)
        .Field(u"Selection", Selection)
        .Field(u"Objects", Objects)
        .Field(u"Differences", Differences)
        .Field(u"Statistics", Statistics)
        .Field(u"Rules", Rules)
        .Field(u"Output", Output)
        .Done();
}

QString AssistantRequest::ToString() const
{
    return RecordText(u"AssistantRequest")
        .Field(u"Context", Context)
        .Field(u"History", ListText(History, u"AssistantMessage"))
        .Field(u"Task", Task)
        .Field(u"Actions", ListText(Actions, u"AssistantAction"))
        .Done();
}

bool AssistantReply::WasCut() const
{
    return StopReason && (*StopReason == u"max_tokens" || *StopReason == u"length");
}

bool AssistantReply::NeedsActions() const { return Calls && !Calls->isEmpty(); }

QString AssistantReply::ToString() const
{
    return RecordText(u"AssistantReply")
        .Field(u"Text", Text)
        .Field(u"Model", Model)
        .Field(u"InputTokens", InputTokens)
        .Field(u"OutputTokens", OutputTokens)
        .Field(u"StopReason", StopReason)
        .Field(u"Refused", Refused)
        .Field(u"Calls", ListText(Calls, u"AssistantCall"))
        .Field(u"WasCut", WasCut())
        .Field(u"NeedsActions", NeedsActions())
        .Done();
}

QString AssistantModel::ToString() const
{
    return RecordText(u"AssistantModel").Field(u"Id", Id).Field(u"Name", Name).Field(u"Released", Released).Done();
}

QString AssistantActions::ToString() const
{
    return RecordText(u"AssistantActions")
        .Field(u"Offered", ListText(Offered, u"AssistantAction"))
        .Field(u"Run", Run ? QStringLiteral("function") : QString())
        .Done();
}

} // namespace Tessary::Assistant
