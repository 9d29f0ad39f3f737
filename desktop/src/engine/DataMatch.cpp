#include "engine/DataMatch.h"

#include "platform/core/Exceptions.h"
#include "platform/core/OrdinalText.h"

namespace Tessary::Rowsmith {

namespace Ordinal = Platform::Core::OrdinalText;

QList<TablePair> DataMatch::Select(const std::optional<QStringList>& names) const
{
    if (!names || names->isEmpty())
        return Tables.Pairs;
    QList<TablePair> chosen;
    QList<qsizetype> taken;
    for (const QString& name : *names) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < Tables.Pairs.size() && found < 0; ++i)
            if (Ordinal::EqualsIgnoreCase(Tables.Pairs[i].Source.FullName(), name))
                found = i;
        if (found < 0) {
            for (const TableSkip& skip : Tables.Skipped)
                if (Ordinal::EqualsIgnoreCase(skip.Name, name))
                    throw Platform::Core::ArgumentException(skip.Name + QStringLiteral(" is not compared: ") + skip.Reason,
                                                            QStringLiteral("names"));
            throw Platform::Core::ArgumentException(QStringLiteral("There is no table called ") + name +
                                                        QStringLiteral(" to compare."),
                                                    QStringLiteral("names"));
        }
        // A table named twice would be compared or synchronised twice: the first mention counts.
        if (taken.contains(found))
            continue;
        taken.append(found);
        chosen.append(Tables.Pairs[found]);
    }
    return chosen;
}

} // namespace Tessary::Rowsmith
