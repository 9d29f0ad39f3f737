#include "engine/DataMatch.h"

#include "engine/NameLookup.h"

#include "platform/core/Exceptions.h"

namespace Tessary::Rowsmith {

QList<TablePair> DataMatch::Select(const std::optional<QStringList>& names) const
{
    if (!names || names->isEmpty())
        return Tables.Pairs;
    QList<TablePair> chosen;
    QList<qsizetype> taken;
    const auto pairName = [](const TablePair& p) { return p.Source.FullName(); };
    const auto skipName = [](const TableSkip& s) { return QStringView(s.Name); };
    for (const QString& name : *names) {
        // The table spelled exactly as asked wins, whether it is compared or skipped: choosing
        // dbo.ORDERS must not pick the pair of dbo.Orders when dbo.ORDERS itself was left out.
        const TablePair* pair = NameLookup::Find(Tables.Pairs, name, pairName);
        const TableSkip* skip = NameLookup::Find(Tables.Skipped, name, skipName);
        const bool exactPair = pair && pairName(*pair) == name;
        if (skip && !exactPair && (skip->Name == name || !pair))
            throw Platform::Core::ArgumentException(skip->Name + QStringLiteral(" is not compared: ") + skip->Reason,
                                                    QStringLiteral("names"));
        if (!pair)
            throw Platform::Core::ArgumentException(QStringLiteral("There is no table called ") + name +
                                                        QStringLiteral(" to compare."),
                                                    QStringLiteral("names"));
        const qsizetype found = pair - Tables.Pairs.data();
        // A table named twice would be compared or synchronised twice: the first mention counts.
        if (taken.contains(found))
            continue;
        taken.append(found);
        chosen.append(Tables.Pairs[found]);
    }
    return chosen;
}

} // namespace Tessary::Rowsmith
