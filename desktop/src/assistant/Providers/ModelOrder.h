#pragma once

#include "assistant/AssistantModel.h"

#include <QList>

namespace Tessary::Assistant::Providers::ModelOrder {

// Newest first, undated models last, then by id (ordinal).
void Sort(QList<AssistantModel>& models);

} // namespace Tessary::Assistant::Providers::ModelOrder
