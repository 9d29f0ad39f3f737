/*
 * Sorts a model list in place, by release date and then by id.
 */
#include "assistant/Providers/ModelOrder.h"

#include <algorithm>
#include <limits>

namespace Tessary::Assistant::Providers::ModelOrder {

void Sort(QList<AssistantModel>& models)
{
    auto released = [](const AssistantModel& model) {
        // Undated models get the smallest value, which comes last in descending order. Two of them
        // compare equal here and are ordered by id.
        return model.Released ? model.Released->UtcTicks() : std::numeric_limits<qint64>::min();
    };
    std::stable_sort(models.begin(), models.end(), [&](const AssistantModel& a, const AssistantModel& b) {
        const qint64 ra = released(a);
        const qint64 rb = released(b);
        if (ra != rb)
            return ra > rb;
        return QString::compare(a.Id, b.Id, Qt::CaseSensitive) < 0;
    });
}

} // namespace Tessary::Assistant::Providers::ModelOrder
