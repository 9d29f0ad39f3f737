#pragma once

#include <QString>

#include <optional>

namespace Tessary::Assistant {

// What the user is looking at: thirteen texts, each possibly none. Build it with designated
// initializers or positionally in this order.
struct AssistantContext {
    // The name of the tool the user works in.
    std::optional<QString> Tool{};
    // The database platform and the SQL dialect to write.
    std::optional<QString> Platform{};
    std::optional<QString> Dialect{};
    std::optional<QString> SignedInAs{};
    // The server and database on show.
    std::optional<QString> Server{};
    std::optional<QString> Database{};
    // The other side of the work, as one text.
    std::optional<QString> Target{};
    // The name of the selected object.
    std::optional<QString> Selection{};
    // The schema text of the database on show.
    std::optional<QString> Objects{};
    // The text of the comparison's results.
    std::optional<QString> Differences{};
    // Further texts of a tool; this program leaves them none.
    std::optional<QString> Statistics{};
    std::optional<QString> Rules{};
    std::optional<QString> Output{};

    friend bool operator==(const AssistantContext&, const AssistantContext&) = default;
    QString ToString() const;
};

} // namespace Tessary::Assistant
